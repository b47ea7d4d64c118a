"""Speed of pyhalvex.generate with four columns against numpy.histogramdd on the same columns.

Run by hand:  python bench/bench_generate_4d.py [--rows 10000000] [--repeat 3]
Prints ns per row and ratios, as bench_generate.py does for one to three dimensions; see bench/README.md.
"""

import argparse

import numpy as np

import pyhalvex as hx
from bench_generate import best_of, finite_range, make_columns, options, quiet_native_logs

BINS_4D = 32


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--sigma", type=float, default=1.0, help="log-normal sigma of the float64 columns")
    args = parser.parse_args()

    n = args.rows
    x, y, z = make_columns(n, args.sigma)
    # A fourth column of small counts (a third of them zero): integers, so the row loop converts int64.
    w = np.random.default_rng(13).poisson(1.2, size=n).astype(np.int64)
    cols = [x, y, z, w]
    as_float = [x, y, z, w.astype(np.float64)]

    print(f"{n:,} rows (three log-normal float64 columns, sigma {args.sigma:g}, and int64 counts), "
          f"best of {args.repeat}\n")
    header = f"{'case':<28}{'ns/row':>9}{'x numpy':>10}{'x floor':>10}"
    print(header)
    print("-" * len(header))

    floor = best_of(args.repeat, lambda: [c.sum() for c in cols])
    ranges = [finite_range(c) for c in as_float]
    sample = np.column_stack(as_float)
    reference = best_of(args.repeat, lambda: np.histogramdd(sample, bins=BINS_4D, range=ranges))
    cases = [("sum of 4 columns (floor)", floor), (f"numpy.histogramdd {BINS_4D}^4", reference)]
    buffers = {}
    for name, config_type in [("4DxF", hx.XF), ("4DxP", hx.XP)]:
        opts = options(config_type)
        with quiet_native_logs():
            seconds = best_of(args.repeat, lambda: buffers.__setitem__(name, hx.generate(*cols, opts)))
        cases.append((f"generate {name}", seconds))
    for label, seconds in cases:
        print(f"{label:<28}{seconds / n * 1e9:>9.2f}{seconds / reference:>10.2f}{seconds / floor:>10.1f}")

    print()
    header = f"{'read(bytes)':<28}{'bytes':>12}{'us/read':>10}{'MB/s':>10}"
    print(header)
    print("-" * len(header))
    for name, buffer in buffers.items():
        calls = max(1, int(2e8 // max(len(buffer), 1)) // 100)
        seconds = best_of(args.repeat, lambda: [hx.read(buffer) for _ in range(calls)]) / calls
        print(f"{name:<28}{len(buffer):>12,}{seconds * 1e6:>10.1f}{len(buffer) / seconds / 1e6:>10.1f}")


if __name__ == "__main__":
    main()
