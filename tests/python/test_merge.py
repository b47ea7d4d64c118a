import os
import struct
import zlib

import numpy as np
import pytest

import pyhalvex

# arrays, type, configuration byte
CONFIGS = [
    (1, pyhalvex.XT, 0x00),
    (1, pyhalvex.XF, 0x01),
    (1, pyhalvex.XP, 0x02),
    (2, pyhalvex.XF, 0x10),
    (2, pyhalvex.XP, 0x11),
    (3, pyhalvex.XF, 0x20),
    (3, pyhalvex.XP, 0x21),
    (4, pyhalvex.XF, 0x30),
    (4, pyhalvex.XP, 0x31),
]
CONFIG_IDS = [f"{n}D-{t.name}" for n, t, _ in CONFIGS]

SPECIALS = np.array([np.nan, np.inf, -np.inf, 0.0, -0.0])


def make_rows(n, dims, seed, special_share=0.3):
    """`dims` float64 columns: regular values of both signs on both sides of one, and every special value, so
    that every combination of regular and special values (every regular mask) occurs."""
    rng = np.random.default_rng(seed)
    columns = []
    for _ in range(dims):
        values = rng.lognormal(0.0, 2.5, n) * rng.choice([-1.0, 1.0], n)
        special = rng.random(n) < special_share
        values[special] = rng.choice(SPECIALS, special.sum())
        columns.append(values)
    return columns


def split(columns, kind, seed):
    """Two batches of the rows of `columns`."""
    n = len(columns[0])
    if kind == "halves":
        take = np.random.default_rng(seed).random(n) < 0.5
    elif kind == "disjoint":  # by the sign of the first value: no shared bin in any dimension-1 path
        take = ~(columns[0] < 0)
    elif kind == "first empty":
        take = np.zeros(n, dtype=bool)
    elif kind == "one row":
        take = np.arange(n) == 3
    else:
        raise ValueError(kind)
    return [c[take] for c in columns], [c[~take] for c in columns]


@pytest.fixture
def gen(generate_or_skip, make_options):
    def run(columns, type_, default_mode=None):
        return generate_or_skip(*columns, make_options(type_, default_mode))

    return run


def counters(buffer):
    h = pyhalvex.read(buffer).header
    return (h.trie_count, h.pos_inf_count, h.neg_inf_count, h.pos_zero_count, h.neg_zero_count, h.nan_count)


def with_config(buffer, wire):
    """The buffer with another configuration byte and a matching header CRC."""
    head = bytearray(buffer[:49])
    head[8] = wire
    head[45:49] = struct.pack("<I", zlib.crc32(bytes(head[:45])))
    return bytes(head) + buffer[49:]


# ---- results ---------------------------------------------------------------------------------------------


@pytest.mark.parametrize("kind", ["halves", "disjoint", "first empty", "one row"])
@pytest.mark.parametrize("dims, type_, wire", CONFIGS, ids=CONFIG_IDS)
def test_merge_is_generate_of_all_rows(gen, dims, type_, wire, kind):
    rows = make_rows(3000, dims, seed=dims * 10 + wire)
    first, second = split(rows, kind, seed=wire)
    merged = pyhalvex.merge_halvex(gen(first, type_), gen(second, type_))
    assert merged[8] == wire
    assert merged == gen(rows, type_)


@pytest.mark.parametrize("dims, type_, wire", CONFIGS, ids=CONFIG_IDS)
def test_merge_is_symmetric_associative_and_doubles_a_self_merge(gen, dims, type_, wire):
    a, b, c = (gen(make_rows(n, dims, seed=s), type_) for n, s in [(800, 1), (500, 2), (40, 3)])
    merge = pyhalvex.merge_halvex
    assert merge(a, b) == merge(b, a)
    assert merge(merge(a, b), c) == merge(a, merge(b, c))
    rows = make_rows(800, dims, seed=1)
    assert merge(a, a) == gen([np.concatenate([r, r]) for r in rows], type_)
    assert counters(merge(a, a)) == tuple(2 * v for v in counters(a))


def test_empty_buffers_merge_to_an_empty_buffer(gen):
    empty = gen([np.array([], dtype=np.float64)], pyhalvex.XP)
    merged = pyhalvex.merge_halvex(empty, empty)
    assert merged == empty
    assert len(merged) == 49 + 32 + 1 + 4


def test_buffers_of_different_modes_merge(gen):
    # The header does not record the mode, so nothing tells the two apart.
    rows = make_rows(500, 1, seed=4)
    a, b = gen(rows, pyhalvex.XP, True), gen(rows, pyhalvex.XP, False)
    assert counters(pyhalvex.merge_halvex(a, b)) == tuple(2 * v for v in counters(a))


def test_version_and_data_types_come_from_buffer1(gen):
    rows = make_rows(200, 2, seed=5)
    plain = gen(rows, pyhalvex.XP)
    head = bytearray(plain[:49])
    head[4:6] = struct.pack("<H", 0)
    head[9:13] = b"\x01\x02\x03\x04"
    head[45:49] = struct.pack("<I", zlib.crc32(bytes(head[:45])))
    odd = bytes(head) + plain[49:]
    merged = pyhalvex.merge_halvex(odd, plain)
    header = pyhalvex.read(merged).header
    assert (header.version, list(header.data_types), header.header_length) == (0, [1, 2, 3, 4], 49)
    assert pyhalvex.merge_halvex(plain, odd)[4:13] == pyhalvex.merge_halvex(plain, plain)[4:13]


def test_bytes_subclass_is_accepted(gen):
    class Blob(bytes):
        pass

    a = gen(make_rows(100, 1, seed=6), pyhalvex.XF)
    assert pyhalvex.merge_halvex(buffer1=Blob(a), buffer2=a) == pyhalvex.merge_halvex(a, a)


# ---- refusals ----------------------------------------------------------------------------------------------


@pytest.fixture
def buffers(gen):
    b2 = gen(make_rows(300, 2, seed=7), pyhalvex.XP)
    b3 = gen(make_rows(300, 3, seed=8), pyhalvex.XP)
    return b2, b3


REFUSALS = [
    ("configurations differ", lambda b2, b3: (b2, b3), "Buffer configuration mismatch: 0x11 vs 0x21"),
    ("compact buffer 1", lambda b2, b3: (with_config(b3, 0x22), b3), "Invalid Halvex buffer 1: Unsupported Halvex format"),
    ("short buffer 2", lambda b2, b3: (b2, b2[:48]),
     "Invalid Halvex buffer 2: Buffer too small to contain Halvex header"),
    ("cut payload", lambda b2, b3: (b2[:-40], b2),
     "Invalid Halvex buffer 1: Malformed payload: Buffer underflow when attempting to deserialize compact "
     "BooleanArray. (node record at byte 25457)"),
    ("bad magic", lambda b2, b3: (b2, b"XXXX" + b2[4:]), "Invalid Halvex buffer 2: Invalid Halvex magic bytes"),
]


@pytest.mark.parametrize("name, args, text", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_refusal_texts(buffers, name, args, text):
    first, second = args(*buffers)
    with pytest.raises(RuntimeError) as error:
        pyhalvex.merge_halvex(first, second)
    assert str(error.value) == text


@pytest.mark.parametrize("wrap", [bytearray, memoryview, str])
def test_non_bytes_arguments_are_type_errors(buffers, wrap):
    b2 = buffers[0]
    arg = wrap(b2) if wrap is not str else "buffer"
    with pytest.raises(TypeError):
        pyhalvex.merge_halvex(arg, b2)
    with pytest.raises(TypeError):
        pyhalvex.merge_halvex_to_file(b2, arg, "out.hlvx")


# ---- merge_halvex_to_file ----------------------------------------------------------------------------------


def test_file_holds_the_merged_buffer_and_replaces_the_old_one(buffers, tmp_path):
    b2 = buffers[0]
    target = tmp_path / "merged.hlvx"
    target.write_bytes(b"old content")
    assert pyhalvex.merge_halvex_to_file(b2, b2, str(target)) is None
    assert target.read_bytes() == pyhalvex.merge_halvex(b2, b2)
    assert sorted(os.listdir(tmp_path)) == ["merged.hlvx"]


@pytest.mark.parametrize("cut", [49, 49 + 8, 49 + 9, -5])
def test_failed_merge_leaves_the_target_as_it_was(buffers, tmp_path, cut):
    b2 = buffers[0]
    target = tmp_path / "merged.hlvx"
    with pytest.raises(RuntimeError, match="^Invalid Halvex buffer 2: "):
        pyhalvex.merge_halvex_to_file(b2, b2[:cut], str(target))
    assert not target.exists()
    target.write_bytes(b"kept")
    with pytest.raises(RuntimeError, match="^Invalid Halvex buffer 1: "):
        pyhalvex.merge_halvex_to_file(b2[:cut], b2, str(target))
    assert target.read_bytes() == b"kept"
    assert sorted(os.listdir(tmp_path)) == ["merged.hlvx"]


def test_unusable_paths_are_refused(buffers, tmp_path):
    b2 = buffers[0]
    missing = str(tmp_path / "no-such-dir" / "merged.hlvx")
    nul = str(tmp_path / "merged.hlvx") + "\0.txt"
    for path in [missing, nul, str(tmp_path), str(tmp_path) + os.sep]:
        with pytest.raises(RuntimeError) as error:
            pyhalvex.merge_halvex_to_file(b2, b2, path)
        assert str(error.value) == "Failed to open output file: " + path.replace("\0", "\\0")
    assert os.listdir(tmp_path) == []


def test_keyword_arguments(buffers, tmp_path):
    b2 = buffers[0]
    target = str(tmp_path / "k.hlvx")
    pyhalvex.merge_halvex_to_file(output_path=target, buffer2=b2, buffer1=b2)
    with open(target, "rb") as f:
        assert f.read() == pyhalvex.merge_halvex(buffer2=b2, buffer1=b2)
