"""Speed of pyhalvex.generate against NumPy (and boost-histogram) on the same columns.

Run by hand:  python bench/bench_generate.py [--rows 10000000] [--repeat 3]
Prints ns per row and ratios; see bench/README.md.
"""

import argparse
import contextlib
import os
import sys
import time

import numpy as np

import pyhalvex as hx

try:
    import boost_histogram as bh
except ImportError:  # optional
    bh = None

BINS_1D = 1024
BINS_ND = 64


@contextlib.contextmanager
def quiet_native_logs():
    """Hide the module's info lines (six per generation on stdout) while timing."""
    sys.stdout.flush()
    saved = os.dup(1)
    with open(os.devnull, "w") as devnull:
        os.dup2(devnull.fileno(), 1)
        try:
            yield
        finally:
            os.dup2(saved, 1)
            os.close(saved)


def make_columns(n, seed=11):
    """Log-normal latencies with NaN and zeros, a correlated second column, an independent third."""
    rng = np.random.default_rng(seed)
    x = rng.lognormal(mean=3.0, sigma=0.8, size=n)
    x[rng.random(n) < 0.01] = np.nan
    x[rng.random(n) < 0.02] = 0.0
    y = (1.0 + np.nan_to_num(x)) * rng.lognormal(0.0, 0.3, n)
    z = rng.normal(100.0, 15.0, n)
    return x, y, z


def best_of(repeat, fn):
    """Best wall time of `repeat` calls, in seconds."""
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def finite_range(a):
    return float(np.nanmin(a)), float(np.nanmax(a))


def options(config_type):
    opts = hx.HalvexOptions()
    opts.type = config_type
    return opts


def numpy_case(cols):
    if len(cols) == 1:
        lo, hi = finite_range(cols[0])
        return f"numpy.histogram {BINS_1D}", lambda: np.histogram(cols[0], bins=BINS_1D, range=(lo, hi))
    ranges = [finite_range(c) for c in cols]
    if len(cols) == 2:
        return (f"numpy.histogram2d {BINS_ND}^2",
                lambda: np.histogram2d(cols[0], cols[1], bins=BINS_ND, range=ranges))
    return (f"numpy.histogramdd {BINS_ND}^{len(cols)}",
            lambda: np.histogramdd(np.column_stack(cols), bins=BINS_ND, range=ranges))


def boost_case(cols):
    bins = BINS_1D if len(cols) == 1 else BINS_ND
    axes = [bh.axis.Regular(bins, *finite_range(c)) for c in cols]
    label = f"boost-histogram {bins}" + (f"^{len(cols)}" if len(cols) > 1 else "")
    return label, lambda: bh.Histogram(*axes).fill(*cols)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    n = args.rows
    x, y, z = make_columns(n)
    groups = [
        ([x], [("1DxT", hx.XT), ("1DxF", hx.XF), ("1DxP", hx.XP)]),
        ([x, y], [("2DxF", hx.XF), ("2DxP", hx.XP)]),
        ([x, y, z], [("3DxF", hx.XF), ("3DxP", hx.XP)]),
    ]

    print(f"{n:,} rows of float64, best of {args.repeat}; "
          f"boost-histogram {'%s' % bh.__version__ if bh else 'not installed'}\n")
    header = f"{'case':<28}{'ns/row':>9}{'x numpy':>10}{'x floor':>10}"
    print(header)
    print("-" * len(header))

    buffers = {}
    for cols, configs in groups:
        floor = best_of(args.repeat, lambda: [c.sum() for c in cols])
        label, fn = numpy_case(cols)
        reference = best_of(args.repeat, fn)
        cases = [(f"sum of {len(cols)} column(s) (floor)", floor), (label, reference)]
        if bh is not None:
            label, fn = boost_case(cols)
            cases.append((label, best_of(args.repeat, fn)))
        for name, config_type in configs:
            opts = options(config_type)
            try:
                with quiet_native_logs():
                    seconds = best_of(args.repeat, lambda: buffers.__setitem__(name, hx.generate(*cols, opts)))
            except ValueError as error:  # configuration without a generator in this build
                cases.append((f"generate {name}", None, str(error)))
                continue
            cases.append((f"generate {name}", seconds))
        for label, seconds, *note in cases:
            if seconds is None:
                print(f"{label:<28}{'-':>9}   {note[0]}")
            else:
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
