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

# How the binding layer writes a float parameter in a signature.
FLOAT_ARG = "typing.SupportsFloat | typing.SupportsIndex"

SUPPORTED = """    The trie is expected to be serialized in a specific format. Currently
    supported formats are 1DxT, 1DxF, and 1DxP. The class must be initialized
    with a valid buffer containing the serialized trie data. Unsupported trie
    configurations will throw an error.
    """
TOP_K_DOC = """
    Class to calculate top-k elements from a trie structure where k is the
    percentage of the total elements.
""" + SUPPORTED
TOP_K_METHOD_DOC = """
    Get the top-k elements from the trie.
    Args:
      k (float): The percentage of the total elements to retrieve as top-k.
    Returns:
      TopKResultVector: A vector containing the top-k elements."""
MIN_MAX_DOC = """
    Class to calculate min and max values from a trie structure.
""" + SUPPORTED
MIN_MAX_PROPERTIES = {
    "min": """
    Get the min value from the trie.
    @return The calculated min value. Returns -inf if the min cannot be
    calculated. Should not occur unless the trie is empty.
    """,
    "max": """
    Get the max value from the trie.
    @return The calculated max value. Returns inf if the max cannot be
    calculated. Should not occur unless the trie is empty.
    """,
    "min_value": """
    Get the smallest value that is set in the histogram.
    @return The calculated min value. Returns -inf if the min cannot be
    calculated. Should not occur unless the histogram is empty.
    """,
    "max_value": """
    Get the largest value that is set in the histogram.
    @return The calculated max value. Returns inf if the max cannot be
    calculated. Should not occur unless the histogram is empty.
    """,
}
PERCENTILE_DOC = """
    Get the percentile value from the trie.
    Args:
      percentile (float): The percentile to calculate (0-100).
    Returns:
      The calculated percentile value. Returns -inf if the percentile
      cannot be calculated. Should not occur unless the trie is empty.
    """
CDF_DOC = """
    Cumulative Distribution Function (CDF) over a histogram buffer.

""" + SUPPORTED
GET_CDF_DOC = """
    Get the cumulative distribution function value P(X <= value) for the
    histogram, in the range [0, 1].

    Args:
      value (float): The query point at which to evaluate the CDF. Supports
        +/-inf.
      interpolate (bool): If True, linearly interpolate within the bin that
        contains `value`. If False (the default), use the step function (the
        bin containing `value` is not counted).

    Returns:
      The CDF value in [0, 1]. Returns 0.0 for an empty histogram.
    """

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
    ("TopKResult", None),
    *[(f"TopKResult.{p}", "") for p in ("lower_bound", "upper_bound", "count", "internal_representation")],
    ("TopK", TOP_K_DOC),
    ("TopK.__init__", "__init__(self: pyhalvex.TopK, buffer: bytes) -> None\n"),
    (
        "TopK.top_k",
        function_doc(f"top_k(self: pyhalvex.TopK, k: {FLOAT_ARG}) -> pyhalvex.TopKResultVector", TOP_K_METHOD_DOC),
    ),
    ("MinMax", MIN_MAX_DOC),
    ("MinMax.__init__", "__init__(self: pyhalvex.MinMax, buffer: bytes) -> None\n"),
    *[(f"MinMax.{name}", doc) for name, doc in MIN_MAX_PROPERTIES.items()],
    ("MinMaxResult", None),
    *[(f"MinMaxResult.{p}", "") for p in ("lower_bound", "upper_bound", "bin_count")],
    ("Percentile", None),
    ("Percentile.__init__", "__init__(self: pyhalvex.Percentile, buffer: bytes) -> None\n"),
    (
        "Percentile.get_percentile",
        function_doc(f"get_percentile(self: pyhalvex.Percentile, arg0: {FLOAT_ARG}) -> float", PERCENTILE_DOC),
    ),
    ("CDF", CDF_DOC),
    ("CDF.__init__", "__init__(self: pyhalvex.CDF, buffer: bytes) -> None\n"),
    (
        "CDF.get_cdf",
        function_doc(f"get_cdf(self: pyhalvex.CDF, value: {FLOAT_ARG}, interpolate: bool = False) -> float",
                     GET_CDF_DOC),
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
