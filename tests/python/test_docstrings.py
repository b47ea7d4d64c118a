import re

import pytest

import pyhalvex

Q = "pyhalvex.QuenArray"
ARRAY_LIKE = "typing.Annotated[numpy.typing.ArrayLike, numpy.{}]"
OPTIONS = "options: pyhalvex.HalvexOptions = <pyhalvex.HalvexOptions object at 0x…>"


def function_doc(signature, doc):
    return f"{signature}\n\n{doc}\n"


def overloads_doc(name, pairs):
    parts = [f"{name}(*args, **kwargs)\nOverloaded function.\n"]
    for i, (signature, doc) in enumerate(pairs, start=1):
        parts.append(f"\n{i}. {name}{signature}\n\n{doc}\n")
    return "".join(parts)


def direct(name, n, doc):
    if n == 1:
        params = f"array: {Q}"
    else:
        params = ", ".join(f"array{i}: {Q}" for i in range(1, n + 1))
    return (name, function_doc(f"{name}({params}, default_mode: bool = True) -> bytes", doc))


def enum_doc(doc, members):
    listing = "Members:\n\n" + "\n\n".join(f"  {m}" for m in members)
    return f"{doc}\n\n{listing}" if doc else listing


def arrays(n):
    if n == 1:
        return "array: numpy.ndarray"
    return ", ".join(f"array{i}: numpy.ndarray" for i in range(1, n + 1))


HEADER_PROPERTIES = {
    "version": "Format version",
    "header_length": "Header length in bytes",
    "config": "Configuration enum",
    "data_types": "Array of data type",
    "payload_length": "Length of the payload in bytes",
    "trie_count": "Total count in trie",
    "pos_inf_count": "",
    "neg_inf_count": "",
    "pos_zero_count": "",
    "neg_zero_count": "",
    "nan_count": "",
    "dims": "Number of dimensions in the Halvex, derived from the configuration.",
    "m_width": "Number of Magnitude Bits",
    "precision_bits": "Number of Precision bits",
    "node_width": "Top Level Node width",
}

DOCSTRINGS = [
    ("Quen_dtype", enum_doc("", ["Double", "Float", "Int32", "Int64"])),
    ("QuenArray", None),
    *[(f"QuenArray.{p}", "") for p in ("values", "length", "type", "_array")],
    (
        "buildQuenArray",
        overloads_doc(
            "buildQuenArray",
            [
                (f"(values: {ARRAY_LIKE.format('float64')}) -> {Q}",
                 "Build an QuenArray[Double] from a numpy array of doubles"),
                (f"(values: {ARRAY_LIKE.format('float32')}) -> {Q}",
                 "Build an QuenArray[Float] from a numpy array of floats"),
                (f"(values: {ARRAY_LIKE.format('int32')}) -> {Q}",
                 "Build an QuenArray[Int32] from a numpy array of int32"),
                (f"(values: {ARRAY_LIKE.format('int64')}) -> {Q}",
                 "Build an QuenArray[Int64] from a numpy array of int64"),
            ],
        ),
    ),
    ("ConfigType", enum_doc("Halvex generation config type", ["XP", "XF", "XT"])),
    ("HalvexOptions", "Options for generating Halvex buffers"),
    ("HalvexOptions.__init__", "__init__(self: pyhalvex.HalvexOptions) -> None\n"),
    ("HalvexOptions.dimensions", "Number of dimensions for the Halvex buffer"),
    ("HalvexOptions.type", "Halvex generation config type"),
    ("HalvexOptions.default_mode", "Whether to use default mode for generation"),
    (
        "generate",
        overloads_doc(
            "generate",
            [
                (f"({arrays(1)}, {OPTIONS}) -> bytes", "Generate a 1-D Halvex buffer directly from a NumPy array."),
                (f"({arrays(2)}, {OPTIONS}) -> bytes", "Generate a 2-D Halvex buffer directly from two NumPy arrays."),
                (f"({arrays(3)}, {OPTIONS}) -> bytes",
                 "Generate a 3-D Halvex buffer directly from three NumPy arrays."),
                (f"({arrays(4)}, {OPTIONS}) -> bytes",
                 "Generate a 4-D Halvex buffer directly from four NumPy arrays."),
            ],
        ),
    ),
    direct("generate_1DxT", 1, "Generate a 1-D histogram trie buffer for 1DxT configuration.\n"),
    direct("generate_1DxF", 1, "Generate a 1-D histogram trie buffer for 1DxF configuration.\n"),
    direct("generate_1DxP", 1, "Generate a 1-D histogram trie buffer for 1DxP configuration.\n"),
    direct("generate_2DxF", 2, "Generate a 2-D histogram trie buffer for 2DxF configuration."),
    direct("generate_2DxP", 2, "Generate a 2-D histogram trie buffer for 2DxP configuration."),
    direct("generate_3DxF", 3, "Generate a 3-D histogram trie buffer for 3DxF configuration."),
    direct("generate_3DxP", 3, "Generate a 3-D histogram trie buffer for 3DxP configuration."),
    direct("generate_4DxF", 4, "Generate a 4-D histogram trie buffer for 4DxF configuration."),
    direct("generate_4DxP", 4, "Generate a 4-D histogram trie buffer for 4DxP configuration."),
    ("write", function_doc("write(buffer: bytes, filename: str) -> None", "Write a serialized Halvex buffer to disk.")),
    (
        "ConfigWire",
        enum_doc(
            "Halvex configuration types",
            [f"Config_{d}D_{v}" for d, v in [(1, "Tiny"), (1, "Fast"), (1, "Precise"), (2, "Fast"), (2, "Precise"),
                                             (3, "Fast"), (3, "Precise"), (4, "Fast"), (4, "Precise")]],
        ),
    ),
    ("HalvexHeader", "Parsed Halvex header"),
    *[(f"HalvexHeader.{name}", doc) for name, doc in HEADER_PROPERTIES.items()],
    ("HalvexHeader.__repr__", "__repr__(self: pyhalvex.HalvexHeader) -> str\n"),
    ("HalvexReader", "Reader for Halvex serialized buffers"),
    ("HalvexReader.dims", "Number of dimensions contained in the buffer."),
    ("HalvexReader.bit_length", "Bit length used by Halvex"),
    ("HalvexReader.type", "Active HalvexType alternative index (-1 if empty)."),
    ("HalvexReader.header", "Parsed Halvex header."),
    (
        "read",
        overloads_doc(
            "read",
            [
                ("(buffer: bytes) -> pyhalvex.HalvexReader",
                 "Parse a serialized Halvex buffer (bytes) and return a new HalvexReader."),
                ("(path: str) -> pyhalvex.HalvexReader",
                 "Read a serialized Halvex file from disk and return a new HalvexReader."),
            ],
        ),
    ),
    ("ExportFormat", enum_doc("Export format options for Halvex", ["ARROW", "PARQUET", "CSV"])),
    (
        "export_tree",
        overloads_doc(
            "export_tree",
            [
                ("(buffer: bytes, output_path: str, format: pyhalvex.ExportFormat = <ExportFormat.ARROW: 0>) -> None",
                 "Export an in-memory serialized Halvex buffer to Arrow, Parquet or CSV."),
                ("(input_path: str, output_path: str, format: pyhalvex.ExportFormat = <ExportFormat.ARROW: 0>)"
                 " -> None",
                 "Read and Halvex file from disk and export it to Arrow, Parquet or CSV"),
            ],
        ),
    ),
]


@pytest.mark.parametrize("name, expected", DOCSTRINGS, ids=[name for name, _ in DOCSTRINGS])
def test_docstring(name, expected):
    target = pyhalvex
    for part in name.split("."):
        target = getattr(target, part)
    doc = target.__doc__
    if doc is not None:
        doc = re.sub(r" object at 0x[0-9a-fA-F]+>", " object at 0x…>", doc)
    assert doc == expected
