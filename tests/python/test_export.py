import math
import os
import subprocess
import sys

import numpy as np
import pyarrow as pa
import pyarrow.csv as pacsv
import pyarrow.ipc as ipc
import pyarrow.parquet as pq
import pytest

import pyhalvex
from halvex_walk import buffer_1DxF, listing, make_buffer, node_bytes

LETTERS = "xyzw"


def column_names(dims):
    return [f"{c}-{side}" for c in LETTERS[:dims] for side in ("min", "max")] + ["counts"]


def schema(dims):
    return pa.schema([(name, pa.uint32() if name == "counts" else pa.float64()) for name in column_names(dims)])


def read_back(path, fmt, dims):
    if fmt == pyhalvex.PARQUET:
        return pq.read_table(path)
    if fmt == pyhalvex.CSV:
        with open(path, "rb") as f:
            skip = sum(1 for line in f if line.startswith(b"#"))
        return pacsv.read_csv(path, read_options=pacsv.ReadOptions(skip_rows=skip),
                              convert_options=pacsv.ConvertOptions(column_types=schema(dims), null_values=[]))
    with ipc.open_file(path) as reader:
        return reader.read_all()


def rows(table, dims):
    cols = [table.column(name).to_pylist() for name in column_names(dims)]
    out = []
    for values in zip(*cols):
        lo = tuple(values[0:2 * dims:2])
        hi = tuple(values[1:2 * dims:2])
        out.append((lo, hi, values[-1]))
    return out


def same(a, b):
    return all(x == y or (math.isnan(x) and math.isnan(y)) for x, y in zip(a, b)) and len(a) == len(b)


def assert_same_bins(got, want):
    assert len(got) == len(want)
    for i, ((glo, ghi, gc), (wlo, whi, wc)) in enumerate(zip(got, want)):
        assert same(glo, wlo) and same(ghi, whi) and gc == wc, (i, got[i], want[i])


def specials_of(buffer):
    h = pyhalvex.read(buffer).header
    return h.pos_inf_count, h.neg_inf_count, h.pos_zero_count, h.neg_zero_count, h.nan_count


def preamble(specials):
    pos_inf, neg_inf, pos_zero, neg_zero, nan = specials
    lines = ["# Special Value Counts", f"# +Inf: {pos_inf}", f"# -Inf: {neg_inf}", f"# +0: {pos_zero}"]
    if neg_zero > 0:
        lines.append(f"# -0: {neg_zero}")
    lines += [f"# NaN: {nan}", "#"]
    return "".join(line + "\n" for line in lines).encode()


def metadata(specials):
    pos_inf, neg_inf, pos_zero, neg_zero, nan = specials
    md = {b"+Inf": pos_inf, b"-Inf": neg_inf, b"+0": pos_zero}
    if neg_zero > 0:
        md[b"-0"] = neg_zero
    md[b"NaN"] = nan
    return {k: str(v).encode() for k, v in md.items()}


def generate_4DxP(a, b, c, d):
    if not hasattr(pyhalvex, "generate_4DxP"):
        pytest.skip("no four-dimensional Precise generator in this build")
    return pyhalvex.generate_4DxP(*(pyhalvex.buildQuenArray(x) for x in (a, b, c, d)))


GENERATED = {
    "1DxT": (1, lambda c: pyhalvex.generate_1DxT(pyhalvex.buildQuenArray(c[0]))),
    "1DxF": (1, lambda c: pyhalvex.generate_1DxF(pyhalvex.buildQuenArray(c[0]))),
    "1DxP": (1, lambda c: pyhalvex.generate_1DxP(pyhalvex.buildQuenArray(c[1]))),
    "2DxP": (2, lambda c: pyhalvex.generate_2DxP(*(pyhalvex.buildQuenArray(x) for x in c[:2]))),
    "3DxP": (3, lambda c: pyhalvex.generate_3DxP(*(pyhalvex.buildQuenArray(x) for x in c))),
    "4DxP": (4, lambda c: generate_4DxP(c[0], c[1], c[2], c[2][::-1].copy())),
}
FORMATS = [pyhalvex.ARROW, pyhalvex.PARQUET, pyhalvex.CSV]
# The file kind each format names in its open failure.
OPEN_NAMES = {pyhalvex.ARROW: "Arrow", pyhalvex.PARQUET: "Parquet", pyhalvex.CSV: "CSV"}


@pytest.mark.parametrize("fmt", FORMATS, ids=lambda f: f.name)
@pytest.mark.parametrize("name", GENERATED)
def test_export_holds_exactly_the_bins_of_the_buffer(name, fmt, columns, tmp_path):
    dims, make = GENERATED[name]
    buffer = make(columns)
    want = listing(buffer)
    assert want
    path = tmp_path / f"out.{fmt.name.lower()}"
    pyhalvex.export_tree(buffer, str(path), fmt)
    table = read_back(str(path), fmt, dims)
    assert table.schema.remove_metadata() == schema(dims)
    assert_same_bins(rows(table, dims), want)
    specials = specials_of(buffer)
    if fmt == pyhalvex.PARQUET:
        assert table.schema.metadata == metadata(specials)
        assert pq.ParquetFile(str(path)).metadata.created_by == "Veltarine"
    elif fmt == pyhalvex.CSV:
        head = preamble(specials)
        data = path.read_bytes()
        assert data.startswith(head + b'"' + b'","'.join(n.encode() for n in column_names(dims)) + b'"\n')
    else:
        assert table.schema.metadata is None
    assert sorted(os.listdir(tmp_path)) == [path.name]


def test_parquet_row_groups_and_large_unsigned_counts(tmp_path):
    specials = (2**32 - 1, 2**31, 0, 2**31 + 5, 7)
    payload = buffer_1DxF([250] * 10)
    buffer = make_buffer(0x01, payload, specials)
    path = tmp_path / "bins.parquet"
    pyhalvex.export_tree(buffer, str(path), pyhalvex.PARQUET)
    meta = pq.ParquetFile(str(path)).metadata
    assert [meta.row_group(i).num_rows for i in range(meta.num_row_groups)] == [1024, 1024, 452]
    table = pq.read_table(str(path))
    assert table.schema.metadata == metadata(specials)
    assert_same_bins(rows(table, 1), listing(buffer))
    csv = tmp_path / "bins.csv"
    pyhalvex.export_tree(buffer, str(csv), pyhalvex.CSV)
    assert csv.read_bytes().startswith(preamble(specials))


def test_leaf_counts_of_2_31_and_more_are_listed(tmp_path):
    # One root slot, two leaves: counts 2^31 and 2^32 - 1.
    payload = node_bytes(256, {3: 1}) + node_bytes(256, {7: 2**31, 255: 2**32 - 1})
    buffer = make_buffer(0x01, payload)
    path = tmp_path / "bins.arrow"
    pyhalvex.export_tree(buffer, str(path))
    got = rows(read_back(str(path), pyhalvex.ARROW, 1), 1)
    assert [c for _, _, c in got] == [2**31, 2**32 - 1]
    assert_same_bins(got, listing(buffer))


def test_export_refuses_what_read_refuses(tmp_path):
    # A present leaf with count 0, and one extra presence bit in a generated buffer: the reader rebuilds no trie
    # (type -1), so the export writes no row that no input had.
    zero = make_buffer(0x01, node_bytes(256, {3: 1}) + node_bytes(256, {0: 0, 7: 5}))
    extra = bytearray(pyhalvex.generate_1DxT(pyhalvex.buildQuenArray(np.array([2.0, 2.0, 2.0]))))
    leaf = 49 + 32 + 2  # the leaf's presence word follows the root's four words and its two-byte count block
    extra[leaf + 3] |= 0x80  # slot 31 beside slot 0, the one slot present
    for buffer in (zero, bytes(extra)):
        assert pyhalvex.read(buffer).type == -1
        with pytest.raises(RuntimeError, match="^Damaged payload: "):
            pyhalvex.export_tree(buffer, str(tmp_path / "bins.arrow"))
        assert not (tmp_path / "bins.arrow").exists()


def test_special_values_only_give_zero_rows_with_their_counts(tmp_path):
    values = np.array([np.inf, np.inf, np.inf, np.nan])
    buffer = pyhalvex.generate_1DxT(pyhalvex.buildQuenArray(values))
    pyhalvex.export_tree(buffer, str(tmp_path / "a.csv"), pyhalvex.CSV)
    assert (tmp_path / "a.csv").read_bytes() == (
        b"# Special Value Counts\n# +Inf: 3\n# -Inf: 0\n# +0: 0\n# NaN: 1\n#\n\"x-min\",\"x-max\",\"counts\"\n")
    pyhalvex.export_tree(buffer, str(tmp_path / "a.parquet"), pyhalvex.PARQUET)
    table = pq.read_table(str(tmp_path / "a.parquet"))
    assert table.num_rows == 0
    assert table.schema.metadata == {b"+Inf": b"3", b"-Inf": b"0", b"+0": b"0", b"NaN": b"1"}
    with_neg_zero = pyhalvex.generate_1DxT(pyhalvex.buildQuenArray(np.append(values, -0.0)))
    pyhalvex.export_tree(with_neg_zero, str(tmp_path / "b.parquet"), pyhalvex.PARQUET)
    assert pq.read_table(str(tmp_path / "b.parquet")).schema.metadata[b"-0"] == b"1"


def test_format_choice_and_header_lines(capfd, tmp_path):
    buffer = pyhalvex.generate_1DxP(pyhalvex.buildQuenArray(np.array([1.5, -2.5])))
    assert [int(f) for f in FORMATS] == [0, 1, 2]
    for fmt in (None, pyhalvex.ExportFormat(7), pyhalvex.ExportFormat.ARROW):
        path = tmp_path / "x.out"
        capfd.readouterr()
        if fmt is None:
            pyhalvex.export_tree(buffer, str(path))
        else:
            pyhalvex.export_tree(buffer, str(path), fmt)
        out = capfd.readouterr().out
        assert "Header Dims: 1\nHeader Config: 0x2\n" in out
        assert out.count("Exported successfully to: " + str(path)) == 1
        with ipc.open_file(str(path)) as reader:
            assert reader.read_all().num_rows == 2


def test_file_overload_and_its_argument_types(tmp_path):
    buffer = pyhalvex.generate_2DxP(*(pyhalvex.buildQuenArray(np.array(v)) for v in ([1.0, np.nan], [2.0, 3.0])))
    source = tmp_path / "in.hlvx"
    pyhalvex.write(buffer, str(source))
    pyhalvex.export_tree(str(source), str(tmp_path / "a.csv"), pyhalvex.CSV)
    pyhalvex.export_tree(bytearray(str(source).encode()), str(tmp_path / "b.csv"), format=pyhalvex.CSV)
    pyhalvex.export_tree(buffer, str(tmp_path / "c.csv"), pyhalvex.CSV)
    assert (tmp_path / "a.csv").read_bytes() == (tmp_path / "b.csv").read_bytes() == (tmp_path / "c.csv").read_bytes()
    with pytest.raises(TypeError):
        pyhalvex.export_tree(42, str(tmp_path / "d.csv"))


def test_export_onto_its_own_input_reads_the_source_first(tmp_path):
    buffer = pyhalvex.generate_1DxF(pyhalvex.buildQuenArray(np.arange(1.0, 300.0)))
    path = tmp_path / "same"
    pyhalvex.write(buffer, str(path))
    pyhalvex.export_tree(str(path), str(path), pyhalvex.CSV)
    table = read_back(str(path), pyhalvex.CSV, 1)
    assert_same_bins(rows(table, 1), listing(buffer))


# ---- memory --------------------------------------------------------------------------------------------------

# Peak resident memory in MiB of a process that first exports and reads a small file (pyarrow, the export library
# and the writer are loaded then), and then makes one call on the big file; printed after the call's outcome.
PEAK_OF_A_CALL = """
import resource, sys
import pyhalvex
small, big, output, call = sys.argv[1:]
pyhalvex.export_tree(small, output)
pyhalvex.read(small)
if call == "export bytes":
    with open(big, "rb") as f:
        data = f.read()
calls = {"read": lambda: pyhalvex.read(big), "export": lambda: pyhalvex.export_tree(big, output),
         "export bytes": lambda: pyhalvex.export_tree(data, output)}
try:
    calls[call]()
    print("done")
except RuntimeError as error:
    print(error)
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024)
"""
BIG_FILE = 96 * 2**20
PEAK_MARGIN_MIB = 32  # a copy of the big file would be 96


# The file is read once and that copy is parsed: its export needs no more memory than its read (which holds one
# copy), and the export of bytes no copy beside them.
@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="ru_maxrss counts kilobytes on Linux")
@pytest.mark.parametrize("head, outcome", [
    (lambda: b"\0" * 64, "Invalid Halvex magic bytes"),
    (lambda: one_d(), "done"),  # bytes after the payload are ignored
], ids=["refused by its magic", "buffer with trailing bytes"])
def test_a_big_file_is_exported_within_the_memory_of_its_read(head, outcome, tmp_path):
    small, big = tmp_path / "small.hlvx", tmp_path / "big.hlvx"
    small.write_bytes(one_d())
    with open(big, "wb") as f:
        f.write(head())
        f.truncate(BIG_FILE)
    runs = {call: subprocess.Popen([sys.executable, "-c", PEAK_OF_A_CALL, str(small), str(big),
                                    str(tmp_path / f"{i}.arrow"), call], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
            for i, call in enumerate(["read", "export", "export bytes"])}
    peaks = {}
    for call, run in runs.items():
        out, err = run.communicate(timeout=120)
        assert run.returncode == 0, err
        *_, got, peak = out.splitlines()
        assert got == outcome, (call, got)
        peaks[call] = int(peak)
    assert peaks["export"] <= peaks["read"] + PEAK_MARGIN_MIB, peaks
    assert peaks["export bytes"] <= peaks["read"] + PEAK_MARGIN_MIB, peaks


def damaged_crc(buffer):
    return buffer[:45] + bytes([buffer[45] ^ 1]) + buffer[46:]


def fast(dims):
    return getattr(pyhalvex, f"generate_{dims}DxF")(
        *(pyhalvex.buildQuenArray(np.array([1.0, 2.0])) for _ in range(dims)))


def one_d():
    return pyhalvex.generate_1DxF(pyhalvex.buildQuenArray(np.arange(1.0, 50.0)))


# name, first argument (bytes, or a file holding them), output name, message
REFUSALS = [
    ("unsupported", lambda: fast(2), "out", "Unsupported BinBoundary configuration"),
    ("unsupported 3DxF", lambda: fast(3), "out", "Unsupported BinBoundary configuration"),
    ("unsupported 4DxF", lambda: fast(4), "out", "Unsupported BinBoundary configuration"),
    ("damaged header", lambda: damaged_crc(one_d()), "out", "Header CRC-32 mismatch"),
    ("damaged payload", lambda: one_d()[:-30], "out", "Damaged payload: "),
    ("empty buffer", lambda: b"", "out", "Buffer too small to contain Halvex header"),
    ("empty file", lambda: ("file", b""), "out", "Buffer too small to contain Halvex header"),
    ("missing input", lambda: ("missing", b""), "out", "Failed to open input file: "),
    ("input with NUL", lambda: ("nul", one_d()), "out", "Failed to open input file: "),
    ("bad output directory", lambda: one_d(), "no/such/dir/out", "Failed to open "),
    ("output with NUL", lambda: one_d(), "out\0.x", "Failed to open "),
]


@pytest.mark.parametrize("fmt", FORMATS, ids=lambda f: f.name)
@pytest.mark.parametrize("name, make, output, message", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_refusals_leave_the_target_as_it_was(name, make, output, message, fmt, tmp_path):
    target = tmp_path / "out"
    target.write_bytes(b"what was there before")
    arg = make()
    if isinstance(arg, tuple):
        kind, data = arg
        source = tmp_path / "in.hlvx"
        source.write_bytes(data)
        arg = {"file": str(source), "missing": str(tmp_path / "absent"), "nul": str(source) + "\0tail"}[kind]
    with pytest.raises(RuntimeError) as error:
        pyhalvex.export_tree(arg, str(tmp_path / output), fmt)
    assert str(error.value).startswith(message)
    if message.startswith("Failed to open"):
        assert "out" in str(error.value) or str(tmp_path) in str(error.value)
    assert target.read_bytes() == b"what was there before"
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted({"out"} | ({"in.hlvx"} if isinstance(make(), tuple) else set()))


# The input is read as read(path) reads it, and only a regular file is read: a device would be read to its end.
@pytest.mark.skipif(os.name != "posix", reason="needs /dev/null and /dev/zero")
@pytest.mark.parametrize("device", ["/dev/null", "/dev/zero"])
def test_input_that_is_not_a_regular_file_is_refused(device, tmp_path):
    with pytest.raises(RuntimeError) as error:
        pyhalvex.export_tree(device, str(tmp_path / "out"))
    assert str(error.value) == "Failed to open input file: " + device
    assert os.listdir(tmp_path) == []


def test_input_through_a_symbolic_link_is_read(tmp_path):
    source = tmp_path / "in.hlvx"
    source.write_bytes(one_d())
    try:
        os.symlink(source.name, tmp_path / "link.hlvx")
    except (OSError, NotImplementedError):
        pytest.skip("no symbolic links here")
    pyhalvex.export_tree(str(tmp_path / "link.hlvx"), str(tmp_path / "out.csv"), pyhalvex.CSV)
    assert_same_bins(rows(read_back(str(tmp_path / "out.csv"), pyhalvex.CSV, 1), 1), listing(one_d()))


# A directory is refused before anything is written, as the merge and write refuse it.
@pytest.mark.parametrize("fmt", FORMATS, ids=lambda f: f.name)
def test_target_that_cannot_be_replaced_keeps_nothing_behind(fmt, tmp_path):
    target = tmp_path / "folder"
    target.mkdir()
    (target / "keep").write_bytes(b"x")
    (tmp_path / "empty").mkdir()
    for path in (target, tmp_path / "empty"):
        with pytest.raises(RuntimeError) as error:
            pyhalvex.export_tree(one_d(), str(path), fmt)
        assert str(error.value) == f"Failed to open {OPEN_NAMES[fmt]} file: {path}"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["empty", "folder"]
    assert (target / "keep").read_bytes() == b"x"


def test_existing_target_is_replaced_whole_and_keeps_its_permissions(tmp_path):
    target = tmp_path / "out.csv"
    target.write_bytes(b"x" * 100000)
    os.chmod(target, 0o640)
    buffer = one_d()
    pyhalvex.export_tree(buffer, str(target), pyhalvex.CSV)
    assert_same_bins(rows(read_back(str(target), pyhalvex.CSV, 1), 1), listing(buffer))
    if os.name == "posix":
        assert os.stat(target).st_mode & 0o777 == 0o640
