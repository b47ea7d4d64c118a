import re
import gc
import os
import weakref

import numpy as np
import pytest

import pyhalvex

HEADER_LENGTH = 49

# type, arrays, configuration, (dims, bit_length, node_width, m_width, precision_bits), HalvexType index
CONFIGS = [
    (pyhalvex.XT, 1, pyhalvex.Config_1D_Tiny, (1, 13, 8, 4, 7), 1),
    (pyhalvex.XF, 1, pyhalvex.Config_1D_Fast, (1, 16, 8, 4, 10), 2),
    (pyhalvex.XP, 1, pyhalvex.Config_1D_Precise, (1, 20, 8, 5, 13), 3),
    (pyhalvex.XF, 2, pyhalvex.Config_2D_Fast, (2, 10, 8, 3, 5), 4),
    (pyhalvex.XP, 2, pyhalvex.Config_2D_Precise, (2, 12, 10, 4, 6), 5),
    (pyhalvex.XF, 3, pyhalvex.Config_3D_Fast, (3, 10, 8, 3, 5), 6),
    (pyhalvex.XP, 3, pyhalvex.Config_3D_Precise, (3, 12, 10, 4, 6), 7),
    (pyhalvex.XF, 4, pyhalvex.Config_4D_Fast, (4, 10, 8, 3, 5), 8),
    (pyhalvex.XP, 4, pyhalvex.Config_4D_Precise, (4, 12, 10, 4, 6), 9),
]
CONFIG_IDS = [c[2].name for c in CONFIGS]


@pytest.fixture(params=CONFIGS, ids=CONFIG_IDS)
def generated(request, columns, make_options, generate_or_skip):
    type_, n, config, params, index = request.param
    arrays = [columns[i % 3] for i in range(n)]
    return generate_or_skip(*arrays, make_options(type_)), config, params, index


def properties(reader):
    header = reader.header
    return (
        reader.dims, reader.bit_length,
        header.version, header.header_length, header.config, header.data_types, header.payload_length,
        header.trie_count, header.pos_inf_count, header.neg_inf_count, header.pos_zero_count,
        header.neg_zero_count, header.nan_count, header.dims, header.m_width, header.precision_bits,
        header.node_width, repr(header),
    )


def test_reader_describes_the_buffer(generated):
    buffer, config, (dims, bit_length, node_width, m_width, precision_bits), _ = generated
    reader = pyhalvex.read(buffer)
    assert (reader.dims, reader.bit_length) == (dims, bit_length)
    header = reader.header
    assert isinstance(header.config, pyhalvex.ConfigWire)
    assert header.config == config
    assert header.config != int(config)
    assert (header.version, header.header_length, header.data_types, header.trie_count) == (1, 49, [0, 0, 0, 0], 0)
    assert header.payload_length == len(buffer) - HEADER_LENGTH
    assert (header.dims, header.m_width, header.precision_bits, header.node_width) == (
        dims, m_width, precision_bits, node_width)
    assert repr(header) == (
        f"<HalvexHeader version=1 config={int(config)} payload_length={len(buffer) - HEADER_LENGTH} trie_count=0>"
    )


def test_type_is_given_once_then_the_trie_is_gone(generated):
    buffer, _, _, index = generated
    reader = pyhalvex.read(buffer)
    before = properties(reader)
    assert reader.type == index
    assert reader.type == -1
    assert reader.type == -1
    assert properties(reader) == before


def test_round_trip_through_file_equals_bytes(generated, tmp_path):
    buffer = generated[0]
    path = tmp_path / "buffer.hlvx"
    assert pyhalvex.write(buffer, str(path)) is None
    assert path.read_bytes() == buffer
    from_file, from_bytes = pyhalvex.read(str(path)), pyhalvex.read(buffer)
    assert properties(from_file) == properties(from_bytes)
    assert from_file.type == from_bytes.type


def test_bytes_after_the_end_marker_are_ignored(generated):
    buffer, _, _, index = generated
    padded = pyhalvex.read(buffer + b"\x00trailing")
    assert properties(padded) == properties(pyhalvex.read(buffer))
    assert padded.type == index


def test_unreadable_payload_gives_type_minus_one_but_keeps_the_header():
    buffer = pyhalvex.generate(np.arange(1.0, 100.0), _options(pyhalvex.XF))
    truncated = buffer[: HEADER_LENGTH + 20]  # the header's CRC does not cover the payload
    reader = pyhalvex.read(truncated)
    assert (reader.dims, reader.bit_length, reader.header.config) == (1, 16, pyhalvex.Config_1D_Fast)
    assert reader.header.payload_length == len(buffer) - HEADER_LENGTH
    assert reader.type == -1


def _options(type_):
    options = pyhalvex.HalvexOptions()
    options.type = type_
    return options


def test_special_values_are_counted_in_the_header(generate_or_skip):
    specials = np.array([np.nan, np.inf, -np.inf, 0.0, -0.0, 1.0, 2.0, np.nan])
    counts = lambda h: (h.pos_inf_count, h.neg_inf_count, h.pos_zero_count, h.neg_zero_count, h.nan_count)
    # one dimension counts the two zeros apart, more dimensions count every zero as positive
    assert counts(pyhalvex.read(pyhalvex.generate(specials)).header) == (1, 1, 1, 1, 2)
    ones = np.ones(len(specials))
    assert counts(pyhalvex.read(pyhalvex.generate(specials, ones)).header) == (1, 1, 2, 0, 2)
    assert counts(pyhalvex.read(generate_or_skip(ones, specials, specials)).header) == (2, 2, 4, 0, 4)


def test_header_keeps_its_reader_alive():
    reader = pyhalvex.read(pyhalvex.generate(np.arange(1.0, 10.0), np.arange(1.0, 10.0)))
    alive = weakref.ref(reader)
    header = reader.header
    del reader
    gc.collect()
    assert alive() is not None
    assert header.config == pyhalvex.Config_2D_Precise
    del header
    gc.collect()
    assert alive() is None


def test_bytes_subclass_is_accepted():
    class Buffer(bytes):
        pass

    buffer = pyhalvex.generate(np.arange(1.0, 10.0))
    assert properties(pyhalvex.read(Buffer(buffer))) == properties(pyhalvex.read(buffer))


@pytest.mark.parametrize("argument", [1, None, memoryview(b"HLVX"), np.zeros(3), [b"HLVX"]])
def test_read_refuses_other_types(argument):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        pyhalvex.read(argument)


@pytest.mark.parametrize("buffer, filename", [(bytearray(b"x"), "f"), ("text", "f"), (b"x", None), (b"x", 3)])
def test_write_refuses_other_types(buffer, filename, tmp_path):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        pyhalvex.write(buffer, filename)


def test_classes_have_no_constructor():
    for cls in (pyhalvex.HalvexHeader, pyhalvex.HalvexReader):
        with pytest.raises(TypeError):
            cls()


def test_read_of_empty_input(tmp_path):
    empty = tmp_path / "empty"
    empty.write_bytes(b"")
    for source in (b"", str(empty)):
        with pytest.raises(RuntimeError, match="^Buffer too small to contain Halvex header$"):
            pyhalvex.read(source)


def test_read_of_missing_file_or_directory(tmp_path):
    for path in (str(tmp_path / "nowhere" / "buffer.hlvx"), str(tmp_path)):
        with pytest.raises(RuntimeError, match=f"^Failed to open file: {re.escape(path)}$"):
            pyhalvex.read(path)


@pytest.mark.parametrize("offset, value, message", [(0, 0x00, "Invalid Halvex magic bytes"), (20, 0xFF, "Header CRC-32 mismatch")])
def test_read_of_damaged_header(offset, value, message):
    damaged = bytearray(pyhalvex.generate(np.arange(1.0, 10.0)))
    damaged[offset] ^= value or damaged[offset]
    with pytest.raises(RuntimeError, match=f"^{message}$"):
        pyhalvex.read(bytes(damaged))


def test_write_of_empty_bytes_creates_an_empty_file(tmp_path):
    path = tmp_path / "empty.hlvx"
    pyhalvex.write(b"", str(path))
    assert path.exists() and path.read_bytes() == b""


def test_write_replaces_an_existing_file(tmp_path):
    path = tmp_path / "buffer.hlvx"
    path.write_bytes(b"x" * 10000)
    buffer = pyhalvex.generate(np.arange(1.0, 10.0))
    pyhalvex.write(buffer, str(path))
    assert path.read_bytes() == buffer


def test_write_to_a_missing_directory_raises(tmp_path, capfd):
    path = tmp_path / "nowhere" / "buffer.hlvx"
    with pytest.raises(RuntimeError, match="^Unable to open file for writing.$"):
        pyhalvex.write(b"HLVX", str(path))
    assert "Unable to open file for writing." in capfd.readouterr().err
    assert not path.exists()


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="needs /dev/full")
def test_write_that_cannot_be_completed_raises():
    with pytest.raises(RuntimeError, match="^Failed to write file: /dev/full$"):
        pyhalvex.write(b"HLVX" * 10000, "/dev/full")


def test_write_refuses_a_nul_in_the_path_and_keeps_the_old_file(tmp_path, capfd):
    path = tmp_path / "buffer.hlvx"
    path.write_bytes(b"kept")
    for name in (str(path) + "\0.txt", str(tmp_path)):
        with pytest.raises(RuntimeError, match="^Unable to open file for writing.$"):
            pyhalvex.write(b"HLVX", name)
    assert "Unable to open file for writing." in capfd.readouterr().err
    assert path.read_bytes() == b"kept"
    assert os.listdir(tmp_path) == ["buffer.hlvx"]


# ---- every path argument of every function -------------------------------------------------------------------

def small_buffer():
    return pyhalvex.generate(np.arange(1.0, 10.0))


# name, call with the path in the place taken by the path argument, open failure text (None: the text without
# the path), whether the path is read (a bytes argument there is a buffer, not a path)
PATH_ARGUMENTS = [
    ("read", lambda p: pyhalvex.read(p), "Failed to open file: ", True),
    ("write", lambda p: pyhalvex.write(small_buffer(), p), None, False),
    ("merge_halvex_to_file", lambda p: pyhalvex.merge_halvex_to_file(small_buffer(), small_buffer(), p),
     "Failed to open output file: ", False),
    ("export_tree input", lambda p: pyhalvex.export_tree(p, p + ".arrow"), "Failed to open input file: ", True),
    ("export_tree output", lambda p: pyhalvex.export_tree(small_buffer(), p), "Failed to open Arrow file: ", False),
]
PATH_IDS = [a[0] for a in PATH_ARGUMENTS]


def open_failure(text, shown):
    return "Unable to open file for writing." if text is None else text + shown


# The system would open the part before the NUL ("a.hlvx\0/../b" names a.hlvx); the message shows the whole path.
@pytest.mark.parametrize("name, call, text, reads", PATH_ARGUMENTS, ids=PATH_IDS)
def test_a_nul_in_any_path_is_refused_and_shown(name, call, text, reads, tmp_path):
    existing = tmp_path / "a.hlvx"
    existing.write_bytes(small_buffer())
    path = str(existing) + "\0/../b"
    with pytest.raises(RuntimeError) as error:
        call(path)
    assert str(error.value) == open_failure(text, str(existing) + "\\0/../b")
    assert existing.read_bytes() == small_buffer()
    assert os.listdir(tmp_path) == ["a.hlvx"]


# A bytes path that is not UTF-8 names no file on Windows and would name another one elsewhere: it gets the
# function's open failure, with the stray bytes shown as \xNN, instead of a UnicodeDecodeError.
@pytest.mark.parametrize("name, call, text, reads", [a for a in PATH_ARGUMENTS if not a[3]],
                         ids=[a[0] for a in PATH_ARGUMENTS if not a[3]])
@pytest.mark.parametrize("directory", ["", "missing"])
def test_a_bytes_path_that_is_not_utf8_is_refused(name, call, text, reads, directory, tmp_path):
    base = os.fsencode(tmp_path / directory) if directory else os.fsencode(tmp_path)
    with pytest.raises(RuntimeError) as error:
        call(base + b"/out\xff.x")
    assert str(error.value) == open_failure(text, os.fsdecode(base) + "/out\\xff.x")
    assert os.listdir(tmp_path) == []


WRITERS = [a for a in PATH_ARGUMENTS if not a[3]]
WRITER_IDS = [a[0] for a in WRITERS]


@pytest.mark.skipif(os.name != "posix", reason="symbolic links need privileges on Windows")
@pytest.mark.parametrize("name, call, text, reads", WRITERS, ids=WRITER_IDS)
def test_writing_to_a_dangling_link_creates_the_file_it_names(name, call, text, reads, tmp_path):
    (tmp_path / "sub").mkdir()
    link = tmp_path / "link"
    os.symlink(os.path.join("sub", "target"), link)
    call(str(link))
    assert os.path.islink(link)
    assert (tmp_path / "sub" / "target").stat().st_size > 0
    assert sorted(os.listdir(tmp_path)) == ["link", "sub"]
    assert os.listdir(tmp_path / "sub") == ["target"]


@pytest.mark.parametrize("name, call, text, reads", WRITERS, ids=WRITER_IDS)
def test_the_longest_file_name_can_be_written(name, call, text, reads, tmp_path):
    longest = tmp_path / ("n" * 255)
    try:
        longest.write_bytes(b"")
        longest.unlink()
    except OSError:
        pytest.skip("no 255-byte names here")
    call(str(longest))  # a new file: only the temporary can take it
    written = longest.read_bytes()
    assert written
    longest.write_bytes(b"old")
    call(str(longest))
    assert longest.read_bytes() == written
    assert os.listdir(tmp_path) == [longest.name]
