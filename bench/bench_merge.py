"""Speed of pyhalvex.merge_halvex on two large buffers of each configuration.

Run by hand:  python bench/bench_merge.py [--rows 2000000] [--repeat 3]
Prints the two input sizes, the merged size, the best time and MB/s of input; see bench/README.md.
"""

import argparse

import numpy as np

import pyhalvex as hx
from bench_generate import best_of, options, quiet_native_logs

CONFIGS = [
    ("1DxT", hx.XT, 1), ("1DxF", hx.XF, 1), ("1DxP", hx.XP, 1),
    ("2DxF", hx.XF, 2), ("2DxP", hx.XP, 2),
    ("3DxF", hx.XF, 3), ("3DxP", hx.XP, 3),
    ("4DxF", hx.XF, 4), ("4DxP", hx.XP, 4),
]


def make_columns(n, seed):
    """Log-normal latencies with NaN and zeros, a correlated second column, two independent ones.
    The merge logs a line per merged bin; the timing sends them to /dev/null."""
    rng = np.random.default_rng(seed)
    x = rng.lognormal(mean=3.0, sigma=0.8, size=n)
    x[rng.random(n) < 0.01] = np.nan
    x[rng.random(n) < 0.02] = 0.0
    y = (1.0 + np.nan_to_num(x)) * rng.lognormal(0.0, 0.3, n)
    z = rng.normal(100.0, 15.0, n)
    w = rng.exponential(5.0, n)
    return [x, y, z, w]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=2_000_000, help="rows per input buffer")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    first, second = make_columns(args.rows, seed=1), make_columns(args.rows, seed=2)
    print(f"two buffers of {args.rows:,} rows each, best of {args.repeat}; MB/s of input bytes\n")
    header = f"{'config':<8}{'buffer 1':>12}{'buffer 2':>12}{'merged':>12}{'ms':>10}{'MB/s':>9}"
    print(header)
    print("-" * len(header))
    for name, config_type, dims in CONFIGS:
        opts = options(config_type)
        try:
            with quiet_native_logs():
                a = hx.generate(*first[:dims], opts)
                b = hx.generate(*second[:dims], opts)
        except (ValueError, RuntimeError) as error:
            print(f"{name:<8}{'':>12}{'':>12}{'':>12}  not built: {error}")
            continue
        with quiet_native_logs():
            merged = hx.merge_halvex(a, b)
            seconds = best_of(args.repeat, lambda: hx.merge_halvex(a, b))
        mb_s = (len(a) + len(b)) / seconds / 1e6
        print(f"{name:<8}{len(a):>12,}{len(b):>12,}{len(merged):>12,}{seconds * 1e3:>10.1f}{mb_s:>9.1f}")


if __name__ == "__main__":
    main()
