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


def init_doc(cls, params):
    """Docstring of a class with a constructor without arguments and one with params."""
    this = f"self: pyhalvex.{cls}"
    return (f"__init__(*args, **kwargs)\nOverloaded function.\n\n1. __init__({this}) -> None\n\n"
            f"2. __init__({this}, {params}) -> None\n")


def field_docs(cls, fields, kind):
    """Getter and setter signatures of read/write properties holding a float or an int."""
    for field in fields:
        yield (f"{cls}.{field}.fget", f"(self: pyhalvex.{cls}) -> {kind}\n")
        yield (f"{cls}.{field}.fset", f"(self: pyhalvex.{cls}, arg0: {kind}) -> None\n")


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
FLOAT_ARG = "float"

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
BOUNDING_BOX_DOC = (
    "\n        Represents a bounding box query for a histogram.\n"
    "        The bounding box is defined by the minimum and maximum coordinates for each\n"
    "        dimension. This class is used to query the histogram for data points that\n"
    "        fall within the specified bounding box.\n"
    "        The bounding box is constructed from a serialized histogram buffer.\n    "
)
CORNERS_2D = ("min_x", "max_x", "min_y", "max_y")
CORNERS_3D = CORNERS_2D + ("min_z", "max_z")
BOX_RECORDS = [
    ("BoundingBoxCoordinate2D", CORNERS_2D, "float"),
    ("BoundingBoxCoordinate3D", CORNERS_3D, "float"),
    ("BoundingBoxBinIndices2D", CORNERS_2D, "int"),
    ("BoundingBoxBinIndices3D", CORNERS_3D, "int"),
]
GRID_SCALING_DOC = (
    "\n    How a grid query's per-axis range is divided into steps.\n\n    Linear:         equal-width steps.\n"
    "    Multiplicative: geometric (log-spaced) steps. Only valid when the\n"
    "                    resolved finite interior of the axis is strictly positive.\n    "
)
INTERVAL_KIND_DOC = (
    "\n    Kind of an output partition on a grid-query axis.\n\n    Finite: a bounded interval on the real axis.\n"
    "    NegInf: the (-inf, x) partition surfaced when min is -inf.\n"
    "    PosInf: the (x, +inf) partition surfaced when max is +inf.\n    "
)
GRID_AXIS_SPEC_DOC = (
    "\n    One axis of a grid query: requested [min, max] range, number of\n"
    "    partitions, and scaling. min may be -inf and max may be +inf to mean\n"
    "    \"start/end at the data extent\" while surfacing the infinity as its\n    own entry.\n    "
)
GRID_INTERVAL_DOC = (
    "\n    One partition on one axis of a grid result. Bounds use the\n"
    "    histogram's native inclusivity: positive bins are lower-inclusive\n"
    "    ([lower, upper)), negative bins are upper-inclusive ((lower, upper]).\n"
    "    is_edge marks a single bin that straddles the requested min or max.\n    "
)
GRID_RESULT_DOC = (
    "\n    Result of a grid query: per-axis partitions and a flat, row-major\n"
    "    (mixed-radix) array of cell counts. counts size equals the product\n"
    "    of the per-axis partition counts.\n    "
)
GRID_QUERY_DOC = (
    "\n    Grid query over a multi-dimensional Precise histogram buffer (2DxP,\n"
    "    3DxP, or 4DxP). Subdivides the requested per-axis range into\n"
    "    non-overlapping partitions aligned to internal bin edges and returns\n"
    "    a count per grid cell. Other buffer configurations throw.\n    "
)
GET_GRID_DOC = (
    "\n      Run the grid query.\n\n      Args:\n        axes (list[GridAxisSpec]): One spec per dimension; len(axes)\n"
    "          must equal the buffer's dimensionality.\n        max_cells (int): Cap on the projected output cell count.\n"
    "          Defaults to 1,000,000.\n\n      Returns:\n"
    "        GridResult: Per-axis partitions and a flat row-major count array.\n\n      Raises:\n"
    "        ValueError: malformed axis specs.\n        RuntimeError: unsupported buffer (e.g. 1D) or projected cell\n"
    "          count exceeds max_cells.\n      "
)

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
    direct("generate_3DxPc", 3, "Generate a 3-D histogram trie buffer for 3DxPc configuration."),
    direct("generate_4DxF", 4, "Generate a 4-D histogram trie buffer for 4DxF configuration."),
    direct("generate_4DxP", 4, "Generate a 4-D histogram trie buffer for 4DxP configuration."),
    direct("generate_4DxPc", 4, "Generate a 4-D histogram trie buffer for 4DxPc configuration."),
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
    # Bounding box
    ("BoundingBox", BOUNDING_BOX_DOC),
    # BoundingBox is registered before its records, so its signatures name the C++ types.
    ("BoundingBox.get_counts", "get_counts(self: pyhalvex.BoundingBox, box: {0}) -> tuple[tuple[{0}, int], "
     "tuple[{0}, int]]\n".format("halvex::query::bounding_box::BoundingBoxCoordinate2D")),
    ("BoundingBox.get_counts_3d", "get_counts_3d(self: pyhalvex.BoundingBox, box: {0}) -> tuple[tuple[{0}, int], "
     "tuple[{0}, int]]\n".format("halvex::query::bounding_box::BoundingBoxCoordinate3D")),
    *[(name, None) for name in ("BoundingBoxCoordinate2D", "BoundingBoxCoordinate3D", "BoundingBoxBinIndices2D",
                                "BoundingBoxBinIndices3D")],
    *[(f"BoundingBoxCoordinate3D.{p}", "") for p in ("min_x", "max_x", "min_y", "max_y", "min_z", "max_z")],
    *[(f"BoundingBoxBinIndices3D.{p}", "") for p in ("min_x", "max_z", "is_x_min_match", "is_perfect_match")],
    *[(f"{cls}.__init__", init_doc(cls, ", ".join(f"{f}: {kind}" for f in fields)))
      for cls, fields, kind in BOX_RECORDS],
    *[doc for cls, fields, kind in BOX_RECORDS for doc in field_docs(cls, fields, kind)],
    # Grid query
    ("GridScaling", enum_doc(GRID_SCALING_DOC, ["Linear", "Multiplicative"])),
    ("IntervalKind", enum_doc(INTERVAL_KIND_DOC, ["Finite", "NegInf", "PosInf"])),
    ("GridAxisSpec", GRID_AXIS_SPEC_DOC),
    *[(f"GridAxisSpec.{p}", "") for p in ("min", "max", "steps", "scaling")],
    ("GridAxisSpec.__init__", init_doc("GridAxisSpec", "min: float, max: float, steps: int, "
                                       "scaling: pyhalvex.GridScaling = <GridScaling.Linear: 0>")),
    *field_docs("GridAxisSpec", ("min", "max"), "float"),
    *field_docs("GridAxisSpec", ("steps",), "int"),
    ("GridInterval", GRID_INTERVAL_DOC),
    *[(f"GridInterval.{p}", "") for p in ("kind", "lower", "upper", "lower_inclusive", "upper_inclusive", "is_edge")],
    ("GridCell", "\n    One materialized grid cell: one GridInterval per dimension plus its\n    count.\n    "),
    *[(f"GridCell.{p}", "") for p in ("bounds", "count")],
    ("GridResult", GRID_RESULT_DOC),
    *[(f"GridResult.{p}", "") for p in ("dims", "axis_intervals", "counts")],
    ("GridResult.shape", function_doc("shape(self: pyhalvex.GridResult) -> list[int]",
                                      "Number of partitions on each axis.")),
    ("GridResult.materialize_rows", function_doc(
        "materialize_rows(self: pyhalvex.GridResult) -> list[pyhalvex.GridCell]",
        "Expand the flat count array into one GridCell per cell (including empty cells).")),
    ("GridQuery", GRID_QUERY_DOC),
    ("GridQuery.__init__", "__init__(self: pyhalvex.GridQuery, buffer: bytes) -> None\n"),
    ("GridQuery.get_grid", function_doc(
        "get_grid(self: pyhalvex.GridQuery, axes: list[pyhalvex.GridAxisSpec], max_cells: int = 1000000)"
        " -> pyhalvex.GridResult", GET_GRID_DOC)),
    (
        "merge_halvex",
        function_doc(
            "merge_halvex(buffer1: bytes, buffer2: bytes) -> bytes",
            "\n      Merge two Halvex histogram buffers of identical configuration into one.\n\n      Bin counts and"
            " special-value counters (inf, -inf, NaN, signed zero) are\n      summed. The result is identical to"
            " generating a single histogram over the\n      concatenated input data.\n\n      Args:\n        buffer1"
            " (bytes): A serialized Halvex histogram buffer.\n        buffer2 (bytes): A second buffer with the SAME"
            " configuration\n          (dimensionality + schema) as buffer1.\n\n      Returns:\n        bytes: The"
            " merged histogram buffer.\n\n      Raises:\n        RuntimeError: if either buffer is malformed or the"
            " two buffers have\n          mismatched configurations.\n      ",
        ),
    ),
    (
        "merge_halvex_to_file",
        function_doc(
            "merge_halvex_to_file(buffer1: bytes, buffer2: bytes, output_path: str) -> None",
            "\n      Merge two Halvex histogram buffers and write the result to a file.\n\n      Args:\n        buffer1"
            " (bytes): A serialized Halvex histogram buffer.\n        buffer2 (bytes): A second buffer with the SAME"
            " configuration as\n          buffer1.\n        output_path (str): Filesystem path to write the merged"
            " buffer to.\n\n      Raises:\n        RuntimeError: if either buffer is malformed, the configurations\n"
            "          mismatch, or the file cannot be written.\n      ",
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
