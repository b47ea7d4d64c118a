"""pyhalvex quick start: NumPy columns in, Halvex buffers out, written, read back, inspected and exported.

Run:  python examples/quickstart.py
"""

import contextlib
import os
import sys
import tempfile

import numpy as np
import pyarrow.parquet as pq

import pyhalvex as hx


@contextlib.contextmanager
def quiet_native_logs():
    """pyhalvex logs six progress lines per generation on stdout; hide them for a tidy table."""
    sys.stdout.flush()
    saved = os.dup(1)
    with open(os.devnull, "w") as devnull:
        os.dup2(devnull.fileno(), 1)
        try:
            yield
        finally:
            os.dup2(saved, 1)
            os.close(saved)


def make_columns(n=200_000, seed=7):
    """Request latency (log-normal, some lost and some cache hits), a correlated payload size, retries."""
    rng = np.random.default_rng(seed)
    latency_ms = rng.lognormal(mean=3.0, sigma=0.8, size=n)
    latency_ms[rng.random(n) < 0.01] = np.nan  # lost measurements
    latency_ms[rng.random(n) < 0.02] = 0.0  # served from cache
    payload_kb = (1.0 + np.nan_to_num(latency_ms)) * rng.lognormal(0.0, 0.3, n) / 4
    retries = rng.poisson(0.3, size=n).astype(np.int32)
    hour = rng.integers(0, 24, size=n).astype(np.int64)
    return latency_ms, payload_kb, retries, hour


def bin_text(r):
    """A query's bin: one value for the infinite and zero classes, else [lower, upper), and its count."""
    if r.lower_bound == r.upper_bound:
        return f"{r.lower_bound:g} x{r.bin_count}"
    return f"[{r.lower_bound:.4g}, {r.upper_bound:.4g}) x{r.bin_count}"


def interval_text(g):
    """A grid partition as [lower, upper) or (lower, upper], with '*' for a bin straddling the requested range."""
    left, right = ("[" if g.lower_inclusive else "("), ("]" if g.upper_inclusive else ")")
    return f"{left}{g.lower:.4g}, {g.upper:.4g}{right}{'*' if g.is_edge else ''}"


def options(config_type):
    opts = hx.HalvexOptions()
    opts.type = config_type
    return opts


def main():
    latency, payload, retries, hour = make_columns()
    columns = {"latency": latency, "payload": payload, "retries": retries, "hour": hour}

    # name, ConfigType for generate(), direct function, columns
    configurations = [
        ("1DxT", hx.XT, hx.generate_1DxT, ["latency"]),
        ("1DxF", hx.XF, hx.generate_1DxF, ["latency"]),
        ("1DxP", hx.XP, hx.generate_1DxP, ["latency"]),
        ("2DxF", hx.XF, hx.generate_2DxF, ["latency", "payload"]),
        ("2DxP", hx.XP, hx.generate_2DxP, ["latency", "payload"]),
        ("3DxF", hx.XF, hx.generate_3DxF, ["latency", "payload", "retries"]),
        ("3DxP", hx.XP, hx.generate_3DxP, ["latency", "payload", "retries"]),
        # Four columns: one more root class per row, one more trie level per regular value.
        ("4DxF", hx.XF, hx.generate_4DxF, ["latency", "payload", "retries", "hour"]),
        ("4DxP", hx.XP, hx.generate_4DxP, ["latency", "payload", "retries", "hour"]),
    ]

    header = (f"{'config':<7}{'columns':<36}{'bytes':>10}{'dims':>6}{'key bits':>10}"
              f"{'+inf':>6}{'-inf':>6}{'zero':>9}{'-zero':>7}{'NaN':>7}  generate == direct")
    print(f"{len(latency):,} rows; buffers in a temporary directory\n")
    print(header)
    print("-" * len(header))

    with tempfile.TemporaryDirectory() as folder:
        for name, config_type, direct, names in configurations:
            arrays = [columns[c] for c in names]
            with quiet_native_logs():
                # Through the options (and the configuration registry) ...
                buffer = hx.generate(*arrays, options(config_type))
                # ... or straight into one configuration, from typed views.
                same = direct(*[hx.buildQuenArray(a) for a in arrays]) == buffer

            path = os.path.join(folder, f"requests.{name}.hlvx")
            hx.write(buffer, path)
            reader = hx.read(path)
            h = reader.header
            print(f"{name:<7}{' x '.join(names):<36}{os.path.getsize(path):>10,}"
                  f"{reader.dims:>6}{reader.bit_length:>10}{h.pos_inf_count:>6}{h.neg_inf_count:>6}"
                  f"{h.pos_zero_count:>9,}{h.neg_zero_count:>7}{h.nan_count:>7,}  {'yes' if same else 'NO'}")

            if name == "1DxP":
                # Every bin with its bounds and count, as a Parquet file read back with pyarrow.
                parquet_path = os.path.join(folder, "latency.parquet")
                with quiet_native_logs():
                    hx.export_tree(buffer, parquet_path, hx.PARQUET)
                bins = pq.read_table(parquet_path)

    print(f"\n1DxP latency bins exported to Parquet: {bins.num_rows} rows, columns {bins.column_names}")
    print(f"  special-value counts in its metadata: {dict((k.decode(), int(v)) for k, v in bins.schema.metadata.items())}")
    top = max(range(bins.num_rows), key=lambda i: bins.column("counts")[i].as_py())
    row = {c: bins.column(c)[top].as_py() for c in bins.column_names}
    print(f"  fullest bin: [{row['x-min']:.6g}, {row['x-max']:.6g}) ms holds {row['counts']:,} requests")

    # One-dimensional queries over the latency column, per configuration.
    print(f"\n{'config':<7}{'median ms':>11}{'p99 ms':>10}  {'most populated':<20}{'lowest bin':<20}highest bin")
    for name, direct in [("1DxT", hx.generate_1DxT), ("1DxF", hx.generate_1DxF), ("1DxP", hx.generate_1DxP)]:
        with quiet_native_logs():
            buffer = direct(hx.buildQuenArray(latency))
        percentile = hx.Percentile(buffer)
        minmax = hx.MinMax(buffer)
        print(f"{name:<7}{percentile.get_percentile(50):>11.3f}{percentile.get_percentile(99):>10.3f}  "
              f"{bin_text(minmax.max[0]):<20}{bin_text(minmax.min_value[0]):<20}{bin_text(minmax.max_value[0])}")
    top = hx.TopK(buffer).top_k(1.0)
    print(f"1DxP: P(latency <= 20 ms) = {hx.CDF(buffer).get_cdf(20.0, interpolate=True):.4f}; "
          f"the top 1 % lie in {len(top)} bins from {top[-1].lower_bound:.1f} ms up")

    # Two-dimensional questions of the 2DxP buffer: latency by payload size on a grid, and one box.
    with quiet_native_logs():
        pair = hx.generate_2DxP(hx.buildQuenArray(latency), hx.buildQuenArray(payload))
    grid = hx.GridQuery(pair).get_grid([hx.GridAxisSpec(1.0, 1000.0, 3, hx.Multiplicative),
                                        hx.GridAxisSpec(0.5, 50.0, 4)])
    lat_axis, pay_axis = grid.axis_intervals
    counts = np.array(grid.counts, dtype=np.uint64).reshape(grid.shape())
    print("\nrequests by latency (rows, ms) and payload size (columns, kB), 2DxP grid:")
    print(f"{'':<18}" + "".join(f"{interval_text(p):>18}" for p in pay_axis))
    for i, lat in enumerate(lat_axis):
        print(f"{interval_text(lat):<18}" + "".join(f"{int(c):>18,}" for c in counts[i]))
    (inner_box, inner), (outer_box, outer) = hx.BoundingBox(pair).get_counts(
        hx.BoundingBoxCoordinate2D(10.0, 30.0, 2.0, 8.0))
    print(f"box 10-30 ms x 2-8 kB: {inner:,} requests in bins [{inner_box.min_x:g}, {inner_box.max_x:g}] x "
          f"[{inner_box.min_y:g}, {inner_box.max_y:g}]; {outer:,} one bin wider")

    print(f"\n{h!r}")
    fields = ["config", "version", "header_length", "payload_length", "trie_count", "data_types",
              "dims", "m_width", "precision_bits", "node_width"]
    for field in fields:
        value = getattr(h, field)
        print(f"  {field:<15}{value.name if field == 'config' else value}")

    # Compact Precise: 3DxP codes in smaller trie nodes; written for other consumers, never read back here.
    with quiet_native_logs():
        views = [hx.buildQuenArray(columns[c]) for c in ("latency", "payload", "retries")]
        compact = hx.generate_3DxPc(*views)
        compact4 = hx.generate_4DxPc(*views, views[0])
        try:
            hx.read(compact)
            refusal = "read accepted it"
        except RuntimeError as error:
            refusal = f"read refuses it: {error}"
    print(f"\n3DxPc buffer: {len(compact):,} bytes, configuration byte 0x{compact[8]:02x}; {refusal}")
    print(f"4DxPc buffer: {len(compact4):,} bytes, configuration byte 0x{compact4[8]:02x}")


def merge_batches():
    """Two batches of requests merged into one buffer: the same histogram as one buffer over all the rows."""
    latency = make_columns()[0]
    batch1, batch2 = latency[: len(latency) // 2], latency[len(latency) // 2:]
    with quiet_native_logs():  # the merge logs a line per merged bin
        merged = hx.merge_halvex(hx.generate(batch1), hx.generate(batch2))
        whole = hx.generate(latency)
    print(f"\nmerge_halvex of two batches of {len(batch1):,} and {len(batch2):,} rows (1DxP)")
    print(f"  {'':<10}{'bytes':>8}{'p50':>10}{'p90':>10}{'p99':>10}{'NaN':>7}{'zero':>7}")
    for label, buffer in [("merged", merged), ("all rows", whole)]:
        p = hx.Percentile(buffer)
        h = hx.read(buffer).header
        print(f"  {label:<10}{len(buffer):>8,}" + "".join(f"{p.get_percentile(q):>10.3f}" for q in (50, 90, 99))
              + f"{h.nan_count:>7,}{h.pos_zero_count:>7,}")
    print(f"  merged == generate(all rows): {'yes' if merged == whole else 'NO'}")


if __name__ == "__main__":
    main()
    merge_batches()
