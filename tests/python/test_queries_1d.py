import math
import zlib

import numpy as np
import pytest

import pyhalvex

INF = math.inf
NAN = math.nan
SPECIAL_KEY = 4294967295
ONE_D = [pyhalvex.generate_1DxT, pyhalvex.generate_1DxF, pyhalvex.generate_1DxP]
ONE_D_IDS = ["1DxT", "1DxF", "1DxP"]


def one_d(values, generate=pyhalvex.generate_1DxT):
    return generate(pyhalvex.buildQuenArray(np.asarray(values, dtype=np.float64)))


def records(vector):
    return [(r.lower_bound, r.upper_bound, r.bin_count) for r in vector]


def top_records(vector):
    return [(r.lower_bound, r.upper_bound, r.count, r.internal_representation) for r in vector]


def same(a, b):
    """Equal floats, zeros by sign."""
    return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)


def with_crc(buffer):
    out = bytearray(buffer)
    out[45:49] = zlib.crc32(bytes(out[:45])).to_bytes(4, "little")
    return bytes(out)


@pytest.fixture(scope="module")
def buffers():
    x = np.array([1.0, 2.0, 3.0])
    cut = one_d([1.0, 2.0, 3.0])
    bad_magic = bytearray(cut)
    bad_magic[0:4] = b"XXXX"
    bad_crc = bytearray(cut)
    bad_crc[30] ^= 1
    return {
        "2DxP": pyhalvex.generate_2DxP(pyhalvex.buildQuenArray(x), pyhalvex.buildQuenArray(x)),
        "3DxP": pyhalvex.generate_3DxP(*[pyhalvex.buildQuenArray(x)] * 3),
        "cut": cut[:-6],
        "short": cut[:48],
        "magic": bytes(bad_magic),
        "crc": bytes(bad_crc),
        "version": with_crc(cut[:4] + b"\x02" + cut[5:]),
        "compact": pyhalvex.generate_3DxPc(*[pyhalvex.buildQuenArray(x)] * 3),
        "ok": cut,
    }


TRIE = (RuntimeError, "Trie node not initialized.")
DIMS = (RuntimeError, "Unsupported dimensions or bit length.")
K_RANGE = (IndexError, "k must be a percentage greater than 0 and less than or equal to 100.")
P_RANGE = (IndexError, "Percentile must be greater than 0 and less than 100.")

CALLS = {
    "max": lambda b, a: pyhalvex.MinMax(b).max,
    "min": lambda b, a: pyhalvex.MinMax(b).min,
    "max_value": lambda b, a: pyhalvex.MinMax(b).max_value,
    "min_value": lambda b, a: pyhalvex.MinMax(b).min_value,
    "top_k": lambda b, a: pyhalvex.TopK(b).top_k(a),
    "get_percentile": lambda b, a: pyhalvex.Percentile(b).get_percentile(a),
    "get_cdf": lambda b, a: pyhalvex.CDF(b).get_cdf(a),
    "get_cdf_interpolated": lambda b, a: pyhalvex.CDF(b).get_cdf(a, interpolate=True),
}

# Every refusal in check order: no trie first, then the argument range, then the configuration.
REFUSALS = [
    *[(call, "cut", 50, TRIE) for call in CALLS],
    ("top_k", "cut", 0, TRIE),
    ("get_percentile", "cut", 100, TRIE),
    *[(call, "2DxP", 50, DIMS) for call in CALLS],
    *[(call, "3DxP", 50, DIMS) for call in CALLS],
    *[("top_k", "ok", k, K_RANGE) for k in (0, -1, 100.5, NAN, 150, -INF)],
    ("top_k", "3DxP", 0, K_RANGE),
    *[("get_percentile", "ok", p, P_RANGE) for p in (0, 100, -3, NAN, INF)],
    ("get_percentile", "2DxP", 100, P_RANGE),
]


@pytest.mark.parametrize("call, buffer, arg, expected", REFUSALS)
def test_refusals(buffers, call, buffer, arg, expected):
    error, text = expected
    with pytest.raises(error) as info:
        CALLS[call](buffers[buffer], arg)
    assert type(info.value) is error
    assert str(info.value) == text


READ_FAILURES = [
    ("short", "Buffer too small to contain Halvex header"),
    ("magic", "Invalid Halvex magic bytes"),
    ("crc", "Header CRC-32 mismatch"),
    ("version", "Unsupported Halvex version: 2"),
    ("compact", "Unsupported Halvex format"),
]


@pytest.mark.parametrize("cls", [pyhalvex.MinMax, pyhalvex.TopK, pyhalvex.Percentile, pyhalvex.CDF])
@pytest.mark.parametrize("buffer, text", READ_FAILURES)
def test_construction_passes_reader_failures(buffers, cls, buffer, text):
    with pytest.raises(RuntimeError) as info:
        cls(buffers[buffer])
    assert str(info.value) == text


@pytest.mark.parametrize("cls", [pyhalvex.MinMax, pyhalvex.TopK, pyhalvex.Percentile, pyhalvex.CDF])
def test_construction_takes_bytes_only(cls):
    for arg in ("abc", bytearray(b"HLVX"), None, 3):
        with pytest.raises(TypeError):
            cls(arg)


FAST_MULTI_DIMENSIONAL = {
    "2DxF": lambda x: pyhalvex.generate_2DxF(x, x),
    "3DxF": lambda x: pyhalvex.generate_3DxF(x, x, x),
    "4DxF": lambda x: pyhalvex.generate_4DxF(x, x, x, x),
}

# Each query of one dimension and the call that then refuses the buffer.
ONE_D_QUERIES = {
    "MinMax": (pyhalvex.MinMax, lambda q: q.max),
    "TopK": (pyhalvex.TopK, lambda q: q.top_k(50)),
    "Percentile": (pyhalvex.Percentile, lambda q: q.get_percentile(50)),
    "CDF": (pyhalvex.CDF, lambda q: q.get_cdf(1.0)),
}


# A Fast buffer of two to four dimensions has 10-bit keys: building the bin-edge table prints one line per key.
@pytest.mark.parametrize("config", FAST_MULTI_DIMENSIONAL)
@pytest.mark.parametrize("query", ONE_D_QUERIES)
def test_fast_multi_dimensional_buffer_prints_then_refuses(capfd, config, query):
    x = pyhalvex.buildQuenArray(np.array([1.0, 2.0]))
    buffer = FAST_MULTI_DIMENSIONAL[config](x)
    cls, call = ONE_D_QUERIES[query]
    capfd.readouterr()
    built = cls(buffer)
    assert capfd.readouterr().out.count("Invalid bit length\n") == 1024
    with pytest.raises(RuntimeError, match="^Unsupported dimensions or bit length.$"):
        call(built)


def test_results_are_bound_vectors():
    buffer = one_d([1.5, 2.5])
    assert isinstance(pyhalvex.MinMax(buffer).max, pyhalvex.MinMaxResultVector)
    assert isinstance(pyhalvex.TopK(buffer).top_k(100), pyhalvex.TopKResultVector)
    assert isinstance(pyhalvex.TopK(buffer).top_k(100)[0], pyhalvex.TopKResult)
    for cls in (pyhalvex.MinMaxResult, pyhalvex.TopKResult):
        with pytest.raises(TypeError):
            cls()


@pytest.mark.parametrize("generate", ONE_D, ids=ONE_D_IDS)
def test_single_value(generate):
    buffer = one_d([1.5], generate)
    minmax = pyhalvex.MinMax(buffer)
    bins = [records(getattr(minmax, p)) for p in ("max", "min", "max_value", "min_value")]
    assert all(b == bins[0] for b in bins) and len(bins[0]) == 1
    lower, upper, count = bins[0][0]
    assert (lower, count) == (1.5, 1) and upper > 1.5
    cdf = pyhalvex.CDF(buffer)
    assert (cdf.get_cdf(1.5), cdf.get_cdf(1.5, True), cdf.get_cdf(upper)) == (0.0, 0.0, 1.0)
    assert pyhalvex.Percentile(buffer).get_percentile(50) == 1.5 + 0.5 * (upper - 1.5)
    assert top_records(pyhalvex.TopK(buffer).top_k(1)) == [(1.5, upper, 1, top_records(
        pyhalvex.TopK(buffer).top_k(100))[0][3])]


def test_special_classes_only():
    zeros = one_d([0.0, -0.0, -0.0, 0.0])
    p = pyhalvex.Percentile(zeros)
    assert same(p.get_percentile(25), -0.0) and same(p.get_percentile(75), 0.0)
    cdf = pyhalvex.CDF(zeros)
    assert (cdf.get_cdf(-0.0), cdf.get_cdf(0.0)) == (0.5, 1.0)
    minmax = pyhalvex.MinMax(zeros)
    assert [same(r.lower_bound, 0.0) for r in minmax.max_value] == [True]
    assert [same(r.lower_bound, -0.0) for r in minmax.min_value] == [True]
    assert top_records(pyhalvex.TopK(zeros).top_k(100)) == [(0.0, 0.0, 2, SPECIAL_KEY), (-0.0, -0.0, 2, SPECIAL_KEY)]

    pos_inf = one_d([INF, INF])
    assert pyhalvex.Percentile(pos_inf).get_percentile(50) == INF
    assert [pyhalvex.CDF(pos_inf).get_cdf(v) for v in (-INF, 0.0, 1e308, INF)] == [0.0, 0.0, 0.0, 1.0]
    for k in (0.01, 50, 100):
        assert top_records(pyhalvex.TopK(pos_inf).top_k(k)) == [(INF, INF, 2, SPECIAL_KEY)]

    neg_inf = one_d([-INF])
    assert pyhalvex.Percentile(neg_inf).get_percentile(99.999) == -INF
    assert pyhalvex.CDF(neg_inf).get_cdf(-INF) == 1.0

    nan = one_d([NAN, NAN])
    minmax = pyhalvex.MinMax(nan)
    assert [len(getattr(minmax, p)) for p in ("max", "min", "max_value", "min_value")] == [0, 0, 0, 0]
    assert len(pyhalvex.TopK(nan).top_k(100)) == 0
    assert pyhalvex.Percentile(nan).get_percentile(50) == -INF
    assert pyhalvex.CDF(nan).get_cdf(1.0, True) == 0.0


def test_counts_tie_with_specials():
    # +inf and the bins of 1.0 and 3.0 all hold two values: +inf first, then the bins upwards.
    buffer = one_d([3.0, 1.0, INF, 3.0, 1.0, INF, 5.0])
    bins = records(pyhalvex.MinMax(buffer).max)
    assert [(b[0], b[2]) for b in bins] == [(INF, 2), (1.0, 2), (3.0, 2)]
    assert [(b[0], b[2]) for b in records(pyhalvex.MinMax(buffer).min)] == [(5.0, 1)]


def test_top_k_stops_at_the_target():
    # Total 10, k = 25: target 2, reached by the highest bin (1 value) and the next (5 values).
    buffer = one_d([100.0] + [10.0] * 5 + [1.0] * 4)
    assert [(r.lower_bound, r.count) for r in pyhalvex.TopK(buffer).top_k(25)] == [(100.0, 1), (10.0, 5)]
    assert [r.count for r in pyhalvex.TopK(buffer).top_k(5)] == [1]


@pytest.mark.parametrize("generate, root_words", [(pyhalvex.generate_1DxT, 4), (pyhalvex.generate_1DxF, 4)])
@pytest.mark.parametrize("root_count", [1, 2, 7])
def test_root_counts_that_disagree_with_the_leaves_keep_answers_in_range(generate, root_words, root_count):
    # Six values in one root slot; the root's count (6, width 3) is rewritten to another non-zero count, which
    # the reader accepts: totals come from the leaves the walk visits, never from the root.
    values = np.array([100.0, 100.5, 101.0, 101.5, 102.0, 102.5])
    good = one_d(values, generate)
    width_at = 49 + 8 * root_words
    assert good[width_at:width_at + 2] == bytes([3, 6])
    damaged = bytearray(good)
    damaged[width_at + 1] = root_count
    damaged = bytes(damaged)
    assert pyhalvex.read(damaged).type != -1
    cdf, healthy = pyhalvex.CDF(damaged), pyhalvex.CDF(good)
    points = [-math.inf, 50.0, 100.0, 100.7, 101.2, 101.9, 102.3, 103.0, 110.0, math.inf]
    for interpolate in (False, True):
        got = [cdf.get_cdf(x, interpolate) for x in points]
        assert got == [healthy.get_cdf(x, interpolate) for x in points]
        assert all(0.0 <= v <= 1.0 for v in got) and got == sorted(got)
    percentile, healthy = pyhalvex.Percentile(damaged), pyhalvex.Percentile(good)
    for p in (0.001, 50.0, 99.999):
        assert percentile.get_percentile(p) == healthy.get_percentile(p)
        assert 64.0 <= percentile.get_percentile(p) <= 128.0
