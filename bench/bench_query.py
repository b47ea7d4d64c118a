"""Speed of the bounding-box and grid queries over a million-row 3DxP buffer.

Run by hand:  python bench/bench_query.py [--rows 1000000] [--repeat 5]
Prints the best wall time of each query; see bench/README.md.
"""

import argparse
import math
import time

import numpy as np

import pyhalvex as hx
from bench_generate import best_of, quiet_native_logs


def make_columns(n, seed=11):
    """Log-normal latencies with NaN and zeros, a correlated payload size, an independent normal third."""
    rng = np.random.default_rng(seed)
    x = rng.lognormal(mean=3.0, sigma=0.8, size=n)
    x[rng.random(n) < 0.01] = np.nan
    x[rng.random(n) < 0.02] = 0.0
    y = (1.0 + np.nan_to_num(x)) * rng.lognormal(0.0, 0.3, n)
    z = rng.normal(100.0, 15.0, n)
    return x, y, z


def best(fn, repeat):
    """Best wall time of `repeat` calls, and the last call's result."""
    return best_of(repeat, fn), fn()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    cols = make_columns(args.rows)
    with quiet_native_logs():
        buffer = hx.generate_3DxP(*[hx.buildQuenArray(c) for c in cols])
    print(f"{args.rows:,} rows of float64 -> 3DxP buffer of {len(buffer):,} bytes; best of {args.repeat}\n")

    inf = math.inf
    box_build, box = best(lambda: hx.BoundingBox(buffer), args.repeat)
    full = hx.BoundingBoxCoordinate3D(-inf, inf, -inf, inf, -inf, inf)
    box_time, ((_, inner), (_, outer)) = best(lambda: box.get_counts_3d(full), args.repeat)
    partial = hx.BoundingBoxCoordinate3D(10.0, 40.0, 5.0, 80.0, 90.0, 110.0)
    part_time, ((_, part_inner), (_, part_outer)) = best(lambda: box.get_counts_3d(partial), args.repeat)

    grid_build, grid = best(lambda: hx.GridQuery(buffer), args.repeat)
    # ranges wide enough that each of the 100 steps holds a bin edge
    axes = [hx.GridAxisSpec(0.5, 500.0, 100, hx.Multiplicative), hx.GridAxisSpec(1.0, 2000.0, 100, hx.Multiplicative),
            hx.GridAxisSpec(0.001, 1000.0, 100, hx.Multiplicative)]
    grid_time, result = best(lambda: grid.get_grid(axes, max_cells=2_000_000), args.repeat)
    open_axes = [hx.GridAxisSpec(-inf, inf, 100)] * 3
    first = time.perf_counter()
    grid.get_grid(open_axes, max_cells=2_000_000)  # the first request with infinite ends computes the extents
    first = time.perf_counter() - first
    open_time, open_result = best(lambda: grid.get_grid(open_axes, max_cells=2_000_000), args.repeat)

    rows = [
        ("BoundingBox(buffer)", box_build, ""),
        ("get_counts_3d full range", box_time, f"inner {inner:,}, outer {outer:,}"),
        ("get_counts_3d partial box", part_time, f"inner {part_inner:,}, outer {part_outer:,}"),
        ("GridQuery(buffer)", grid_build, ""),
        ("get_grid 100x100x100 finite", grid_time,
         f"{'x'.join(map(str, result.shape()))} cells, {sum(result.counts):,} rows"),
        ("get_grid 100^3 -inf..inf, first", first, "includes the one-time extent walk"),
        ("get_grid 100^3 -inf..inf", open_time,
         f"{'x'.join(map(str, open_result.shape()))} cells, {sum(open_result.counts):,} rows"),
    ]
    print(f"{'query':<34}{'ms':>10}  result")
    print("-" * 80)
    for name, seconds, note in rows:
        print(f"{name:<34}{seconds * 1e3:>10.2f}  {note}")


if __name__ == "__main__":
    main()
