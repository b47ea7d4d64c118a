import struct

import numpy as np
import pytest

import pyhalvex

ELEMENT_TYPES = [np.float64, np.float32, np.int64, np.int32]

# Python function, arrays, configuration byte, buffer size of empty columns
COMPACT = [("generate_3DxPc", 3, 0x22, 118), ("generate_4DxPc", 4, 0x32, 566)]
COMPACT_IDS = [name for name, *_ in COMPACT]


def header_fields(buffer):
    """Configuration byte, payload length and the five special counts."""
    config = buffer[8]
    (payload_length,) = struct.unpack_from("<Q", buffer, 13)
    specials = struct.unpack_from("<5I", buffer, 25)
    return config, payload_length, specials


def views(arrays):
    return [pyhalvex.buildQuenArray(a) for a in arrays]


@pytest.mark.parametrize("name, n, wire, empty_size", COMPACT, ids=COMPACT_IDS)
def test_compact_buffer_framing_and_special_counts(name, n, wire, empty_size):
    generate = getattr(pyhalvex, name)
    rows = np.array(
        [[np.nan, np.inf, 0.0, 1.5], [-0.0, np.nan, -np.inf, 2.0], [3.0, 0.25, np.nan, -7.0], [np.inf, 1.0, -0.0, 8.0]]
    )
    buffer = generate(*views(rows[:n]))
    config, payload_length, specials = header_fields(buffer)
    assert isinstance(buffer, bytes)
    assert config == wire
    assert payload_length == len(buffer) - 49
    assert buffer[-4:] == b"\xff\xff\xff\xff"
    # pos_inf, neg_inf, pos_zero (every zero), neg_zero, nan
    flat = rows[:n].ravel()
    assert specials == (
        int(np.sum(flat == np.inf)), int(np.sum(flat == -np.inf)), int(np.sum(flat == 0)), 0, int(np.sum(np.isnan(flat)))
    )
    assert len(generate(*views([np.zeros(0)] * n))) == empty_size


@pytest.mark.parametrize("name, n, wire, empty_size", COMPACT, ids=COMPACT_IDS)
@pytest.mark.parametrize("dtype", ELEMENT_TYPES, ids=lambda t: t.__name__)
def test_element_types_give_the_float64_bytes_on_exact_values(name, n, wire, empty_size, dtype):
    generate = getattr(pyhalvex, name)
    values = np.array([0, 1, -1, 2, -3, 1000, 65536, -123456, 7, 7], dtype=np.float64)
    arrays = [np.roll(values, i) for i in range(n)]
    expected = generate(*views(arrays))
    mixed = [a.astype(dtype if i % 2 == 0 else np.float64) for i, a in enumerate(arrays)]
    assert generate(*views(mixed)) == expected


@pytest.mark.parametrize("name, n, wire, empty_size", COMPACT, ids=COMPACT_IDS)
def test_default_mode_changes_codes_below_one(name, n, wire, empty_size):
    generate = getattr(pyhalvex, name)
    small = [pyhalvex.buildQuenArray(np.array([0.5, 0.3, 0.01]) * (i + 1)) for i in range(n)]
    assert generate(*small) == generate(*small, default_mode=True)
    assert generate(*small, default_mode=False) != generate(*small)
    # The flag is not recorded: only the payload differs.
    assert header_fields(generate(*small, default_mode=False))[2] == header_fields(generate(*small))[2]


@pytest.mark.parametrize("name, n, wire, empty_size", COMPACT, ids=COMPACT_IDS)
def test_compact_failures(name, n, wire, empty_size):
    generate = getattr(pyhalvex, name)
    arrays = [np.arange(5.0)] * n
    short = views(arrays[:-1] + [np.arange(4.0)])
    with pytest.raises(ValueError, match="^Dimensions must be of equal length$"):
        generate(*short)
    with pytest.raises(TypeError):
        generate(*arrays)  # QuenArray objects only
    with pytest.raises(TypeError):
        generate(*views(arrays[:-1]))


@pytest.mark.parametrize("name, n, wire, empty_size", COMPACT, ids=COMPACT_IDS)
def test_read_refuses_compact_buffers(tmp_path, name, n, wire, empty_size):
    buffer = getattr(pyhalvex, name)(*views([np.array([1.5, np.nan])] * n))
    with pytest.raises(RuntimeError, match="^Unsupported Halvex format$"):
        pyhalvex.read(buffer)
    path = tmp_path / "compact.hlvx"
    pyhalvex.write(buffer, str(path))
    assert path.read_bytes() == buffer
    with pytest.raises(RuntimeError, match="^Unsupported Halvex format$"):
        pyhalvex.read(str(path))


@pytest.mark.parametrize("n", [2, 3, 4])
@pytest.mark.parametrize("type_", [pyhalvex.XP, pyhalvex.XF])
def test_generate_never_selects_a_compact_configuration(config_of, generate_or_skip, make_options, n, type_):
    arrays = [np.array([1.5, -2.0, np.nan])] * n
    wire = config_of(generate_or_skip(*arrays, make_options(type_)))
    assert wire & 0x0F != 0x02


# consumer, call on a compact buffer, exact message
CONSUMERS = [
    ("MinMax", lambda b, tmp: pyhalvex.MinMax(b), "Unsupported Halvex format"),
    ("TopK", lambda b, tmp: pyhalvex.TopK(b), "Unsupported Halvex format"),
    ("Percentile", lambda b, tmp: pyhalvex.Percentile(b), "Unsupported Halvex format"),
    ("CDF", lambda b, tmp: pyhalvex.CDF(b), "Unsupported Halvex format"),
    ("BoundingBox", lambda b, tmp: pyhalvex.BoundingBox(b), "Unsupported Halvex format"),
    ("GridQuery", lambda b, tmp: pyhalvex.GridQuery(b), "Unsupported Halvex format"),
    ("merge_halvex", lambda b, tmp: pyhalvex.merge_halvex(b, b), "Invalid Halvex buffer 1: Unsupported Halvex format"),
    ("merge_halvex_to_file", lambda b, tmp: pyhalvex.merge_halvex_to_file(b, b, str(tmp / "merged.hlvx")),
     "Invalid Halvex buffer 1: Unsupported Halvex format"),
    ("export_tree", lambda b, tmp: pyhalvex.export_tree(b, str(tmp / "bins.arrow")),
     "Unsupported BinBoundary configuration"),
]


@pytest.mark.parametrize("name, n, wire, empty_size", COMPACT, ids=COMPACT_IDS)
@pytest.mark.parametrize("consumer, call, message", CONSUMERS, ids=[c[0] for c in CONSUMERS])
def test_consumers_refuse_compact_buffers(tmp_path, name, n, wire, empty_size, consumer, call, message):
    buffer = getattr(pyhalvex, name)(*views([np.array([1.5, np.nan, -2.0])] * n))
    with pytest.raises(RuntimeError) as error:
        call(buffer, tmp_path)
    assert str(error.value) == message
    assert list(tmp_path.iterdir()) == []
