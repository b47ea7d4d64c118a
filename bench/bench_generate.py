"""Speed of pyhalvex.generate and pyhalvex.read side by side with x.sum(), NumPy and boost-histogram.

Run by hand:  python bench/bench_generate.py [--rows 10000000] [--repeat 3] [--sigma 1]
Prints ns per row and ratios to the peers of the same run; see bench/README.md.
"""

import argparse
import contextlib
import os
import sys
import tempfile
import time

import numpy as np

import pyhalvex as hx

try:
    import boost_histogram as bh
except ImportError:  # optional: its rows are left out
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


def make_columns(n, sigma, seed=11):
    """Three log-normal columns: the second correlated with the first, the third independent."""
    rng = np.random.default_rng(seed)
    x = rng.lognormal(mean=0.0, sigma=sigma, size=n)
    y = x * rng.lognormal(0.0, 0.3 * sigma, n)
    z = rng.lognormal(mean=1.0, sigma=sigma, size=n)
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
        return "numpy", lambda: np.histogram(cols[0], bins=BINS_1D, range=(lo, hi))
    ranges = [finite_range(c) for c in cols]
    if len(cols) == 2:
        return "numpy", lambda: np.histogram2d(cols[0], cols[1], bins=BINS_ND, range=ranges)
    return "numpy", lambda: np.histogramdd(np.column_stack(cols), bins=BINS_ND, range=ranges)


def boost_cases(cols):
    """boost-histogram with plain (linear) axes and with log axes over each column's range."""
    bins = BINS_1D if len(cols) == 1 else BINS_ND
    plain = [bh.axis.Regular(bins, *finite_range(c)) for c in cols]
    log = [bh.axis.Regular(bins, *finite_range(c), transform=bh.axis.transform.log) for c in cols]
    return [("boost plain", lambda: bh.Histogram(*plain).fill(*cols)),
            ("boost log", lambda: bh.Histogram(*log).fill(*cols))]


def file_read_rate(buffer, repeat):
    """Bytes per second of reading the buffer back from a file in the page cache."""
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(buffer)
        path = f.name
    try:
        def read_file():
            with open(path, "rb") as g:
                g.read()
        calls = max(1, int(2e8 // max(len(buffer), 1)) // 100)
        return len(buffer) / (best_of(repeat, lambda: [read_file() for _ in range(calls)]) / calls)
    finally:
        os.unlink(path)


GOALS = {
    # case: (peer, ratio the case must stay within: case time <= ratio * peer time)
    "1DxT": ("x.sum()", 3.0),
    "1DxF": ("x.sum()", 3.0),
    "1DxP": ("boost plain", 1 / 1.5),
    "2DxF": ("boost plain", 1.0),
    "2DxP": ("boost plain", 1.0),
    "3DxF": ("boost plain", 1.0),
    "3DxP": ("boost log", 1.0),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--sigma", type=float, default=1.0, help="log-normal sigma of the columns")
    args = parser.parse_args()

    n = args.rows
    x, y, z = make_columns(n, args.sigma)
    groups = [
        ([x], [("1DxT", hx.XT), ("1DxF", hx.XF), ("1DxP", hx.XP)]),
        ([x, y], [("2DxF", hx.XF), ("2DxP", hx.XP)]),
        ([x, y, z], [("3DxF", hx.XF), ("3DxP", hx.XP)]),
    ]

    print(f"{n:,} log-normal rows (sigma {args.sigma:g}) of float64, best of {args.repeat}; "
          f"boost-histogram {bh.__version__ if bh else 'not installed'}\n")
    peers_shown = ["x.sum()", "numpy"] + (["boost plain", "boost log"] if bh else [])
    header = f"{'case':<16}{'ns/row':>9}" + "".join(f"{'x ' + p:>15}" for p in peers_shown) + "   goal"
    print(header)
    print("-" * len(header))

    buffers = {}
    for cols, configs in groups:
        # Every case of a group is timed once per round, round after round, so a change in machine load
        # touches all of them alike; each keeps its best round.
        label, numpy_fn = numpy_case(cols)
        cases = [("x.sum()", lambda: [c.sum() for c in cols]), (label, numpy_fn)]
        if bh is not None:
            cases += boost_cases(cols)
        names = []
        for name, config_type in configs:
            opts = options(config_type)
            try:
                with quiet_native_logs():
                    buffers[name] = hx.generate(*cols, opts)
            except ValueError as error:  # configuration without a generator in this build
                print(f"{name:<16}{'-':>9}   {error}")
                continue
            names.append(name)
            cases.append((name, lambda opts=opts: hx.generate(*cols, opts)))
        best = {label: float("inf") for label, _ in cases}
        for _ in range(args.repeat):
            for label, fn in cases:
                with quiet_native_logs():
                    best[label] = min(best[label], best_of(1, fn))
        peers = {p: best[p] for p in peers_shown}
        rows = [(f"{p} {len(cols)}-D", peers[p]) for p in peers_shown] + [(name, best[name]) for name in names]
        for label, seconds in rows:
            line = f"{label:<16}{seconds / n * 1e9:>9.2f}" + "".join(
                f"{seconds / peers[p]:>15.2f}" for p in peers_shown)
            if label in GOALS and GOALS[label][0] in peers:
                peer, limit = GOALS[label]
                ratio = seconds / peers[peer]
                line += f"   {'met' if ratio <= limit else 'MISSED'} (<= {limit:.2f} x {peer})"
            print(line)
        print()

    header = f"{'read(bytes)':<16}{'bytes':>12}{'us/read':>10}{'MB/s':>10}{'file MB/s':>12}{'x file':>8}"
    print(header)
    print("-" * len(header))
    for name, buffer in buffers.items():
        calls = max(1, int(2e8 // max(len(buffer), 1)) // 100)
        seconds = best_of(args.repeat, lambda: [hx.read(buffer) for _ in range(calls)]) / calls
        file_rate = file_read_rate(buffer, args.repeat)
        rate = len(buffer) / seconds
        print(f"{name:<16}{len(buffer):>12,}{seconds * 1e6:>10.1f}{rate / 1e6:>10.1f}"
              f"{file_rate / 1e6:>12.0f}{file_rate / rate:>8.1f}")


if __name__ == "__main__":
    main()
