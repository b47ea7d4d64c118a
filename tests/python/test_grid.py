import math

import numpy as np
import pytest

import pyhalvex as hx

INF = math.inf


def correlated(n, dims, seed):
    """Latency-like columns: log-normal, a noisy multiple, a negative offset, counts; NaN, infinities, zeros."""
    rng = np.random.default_rng(seed)
    x = rng.lognormal(1.0, 1.2, n)
    cols = [x, x * rng.lognormal(0.0, 0.3, n) * 3 - 2, -(x * rng.uniform(0.5, 2.0, n)), rng.poisson(x).astype(float)]
    cols = [c.copy() for c in cols[:dims]]
    specials = np.array([np.nan, np.inf, -np.inf, 0.0, -0.0, 1.0])
    for c in cols:
        hit = rng.random(n) < 0.03
        c[hit] = rng.choice(specials, hit.sum())
    return cols


def partition_of(intervals, values):
    """Index of the partition whose bounds hold each value, -1 for none (NaN lies in none)."""
    out = np.full(values.shape, -1, dtype=np.int64)
    with np.errstate(invalid="ignore"):
        for i, g in enumerate(intervals):
            above = (values > g.lower) | ((values == g.lower) & g.lower_inclusive)
            below = (values < g.upper) | ((values == g.upper) & g.upper_inclusive)
            out[above & below] = i
    return out


def count_rows(cols, result):
    """Rows counted through the result's partitions alone, flat row-major like GridResult.counts."""
    shape = result.shape()
    parts = [partition_of(axis, c) for axis, c in zip(result.axis_intervals, cols)]
    inside = np.all([p >= 0 for p in parts], axis=0)
    flat = np.ravel_multi_index([p[inside] for p in parts], shape)
    return np.bincount(flat, minlength=int(np.prod(shape))).tolist(), int(inside.sum())


AXIS_SETS = [
    [hx.GridAxisSpec(0.5, 40.0, 9), hx.GridAxisSpec(-5.0, 60.0, 7), hx.GridAxisSpec(-90.0, -1.0, 5),
     hx.GridAxisSpec(0.0, 30.0, 4)],
    [hx.GridAxisSpec(-INF, INF, 6), hx.GridAxisSpec(-INF, INF, 5), hx.GridAxisSpec(-INF, INF, 4),
     hx.GridAxisSpec(-INF, INF, 3)],
    [hx.GridAxisSpec(0.1, 1000.0, 8, hx.Multiplicative), hx.GridAxisSpec(1.0, INF, 6, hx.Multiplicative),
     hx.GridAxisSpec(-INF, 0.0, 3), hx.GridAxisSpec(1.0, INF, 5, scaling=hx.Multiplicative)],
]


def buffer_for(dims, cols, generate_or_skip, make_options):
    if dims == 4:
        return generate_or_skip(*cols, make_options(hx.XP))
    return {2: hx.generate_2DxP, 3: hx.generate_3DxP}[dims](*[hx.buildQuenArray(c) for c in cols])


@pytest.mark.parametrize("dims", [2, 3, 4])
def test_counts_agree_with_rows_mapped_through_the_partitions(dims, generate_or_skip, make_options):
    cols = correlated(20000, dims, seed=dims)
    query = hx.GridQuery(buffer_for(dims, cols, generate_or_skip, make_options))
    for axes in AXIS_SETS:
        result = query.get_grid(axes[:dims], max_cells=10**8)
        expected, covered = count_rows(cols, result)
        assert result.counts == expected
        assert sum(result.counts) == covered > 0
        assert result.dims == dims
        assert len(result.counts) == math.prod(result.shape())
        assert len(result.materialize_rows()) == len(result.counts)


def test_row_major_layout_and_materialized_cells():
    x, y = np.array([4.0, 2.5, np.nan]), np.array([4.1, 3.5, 2.5])
    result = hx.GridQuery(hx.generate_2DxP(hx.buildQuenArray(x), hx.buildQuenArray(y))).get_grid(
        [hx.GridAxisSpec(2.0, 4.0, 1), hx.GridAxisSpec(2.0, 4.0, 2)])
    assert result.shape() == [2, 3]
    assert result.counts == [0, 1, 0, 0, 0, 1]
    cells = result.materialize_rows()
    assert [c.count for c in cells] == result.counts
    assert [(c.bounds[0].lower, c.bounds[1].lower) for c in cells] == [
        (2.0, 2.0), (2.0, 3.0), (2.0, 4.0), (4.0, 2.0), (4.0, 3.0), (4.0, 4.0)]
    edge = cells[5].bounds[1]
    assert (edge.kind, edge.upper, edge.lower_inclusive, edge.upper_inclusive, edge.is_edge) == (
        hx.Finite, 4.125, True, False, True)
    assert np.array(result.counts, dtype=np.uint64).reshape(result.shape())[1, 2] == 1


def test_result_lists_are_made_once_per_result():
    x, y = np.array([4.0, 2.5, 3.0]), np.array([4.1, 3.5, 2.5])
    query = hx.GridQuery(hx.generate_2DxP(hx.buildQuenArray(x), hx.buildQuenArray(y)))
    specs = [hx.GridAxisSpec(2.0, 4.0, 1), hx.GridAxisSpec(2.0, 4.0, 2)]
    result = query.get_grid(specs)
    counts, intervals = result.counts, result.axis_intervals
    assert result.counts is counts and result.axis_intervals is intervals
    assert result.axis_intervals[1][0] is intervals[1][0]
    assert counts == [1, 1, 0, 0, 0, 1] and [len(axis) for axis in intervals] == result.shape()
    # every result has lists of its own
    other = query.get_grid(specs)
    assert other.counts == counts and other.counts is not counts and other.axis_intervals is not intervals


def test_infinite_ends_use_the_data_extent():
    x = np.array([2.51, 2.52, -np.inf, 2.51])
    y = np.array([0.0, 0.0, 0.0, -0.0])
    query = hx.GridQuery(hx.generate_2DxP(hx.buildQuenArray(x), hx.buildQuenArray(y)))
    result = query.get_grid([hx.GridAxisSpec(-INF, INF, 10), hx.GridAxisSpec(-INF, INF, 10)])
    kinds = [[(g.kind, g.lower, g.upper) for g in axis] for axis in result.axis_intervals]
    assert kinds[0] == [(hx.NegInf, -INF, -INF), (hx.Finite, 2.5, 2.53125), (hx.PosInf, INF, INF)]
    assert kinds[1] == [(hx.NegInf, -INF, -INF), (hx.Finite, 0.0, 0.0), (hx.PosInf, INF, INF)]
    assert result.counts == [0, 1, 0, 0, 3, 0, 0, 0, 0]
    # A finite request leaves -inf out; the extent stays as computed.
    finite = query.get_grid([hx.GridAxisSpec(2.0, 3.0, 1), hx.GridAxisSpec(-INF, INF, 1)])
    assert sum(finite.counts) == 3


def test_axis_spec_and_enums():
    spec = hx.GridAxisSpec()
    assert (spec.min, spec.max, spec.steps, spec.scaling) == (0.0, 0.0, 0, hx.GridScaling.Linear)
    spec = hx.GridAxisSpec(-INF, INF, 10)
    assert spec.scaling == hx.GridScaling.Linear
    spec = hx.GridAxisSpec(min=1, max=2.0, steps=3, scaling=hx.GridScaling.Multiplicative)
    spec.steps = 2**32 - 1
    assert (spec.min, spec.steps, int(spec.scaling)) == (1.0, 2**32 - 1, 1)
    for name, value in [("Linear", 0), ("Multiplicative", 1)]:
        assert getattr(hx, name) is getattr(hx.GridScaling, name)
        assert int(getattr(hx, name)) == value and hx.GridScaling(value) == getattr(hx, name)
    for name, value in [("Finite", 0), ("NegInf", 1), ("PosInf", 2)]:
        assert getattr(hx, name) is getattr(hx.IntervalKind, name)
        assert int(getattr(hx, name)) == value and hx.IntervalKind(value) == getattr(hx, name)


@pytest.fixture(scope="module")
def grid_2d():
    a = np.array([1.0, 2.0, 3.0])
    return hx.GridQuery(hx.generate_2DxP(hx.buildQuenArray(a), hx.buildQuenArray(a)))


def test_argument_conversion_is_refused(grid_2d):
    spec = hx.GridAxisSpec(0.0, 1.0, 1)
    cases = [
        lambda: hx.GridAxisSpec(0.0, 1.0, -1),
        lambda: hx.GridAxisSpec(0.0, 1.0, 2**32),
        lambda: setattr(spec, "steps", -1),
        lambda: setattr(spec, "steps", 2**32),
        lambda: grid_2d.get_grid([spec, spec], -1),
        lambda: grid_2d.get_grid([spec, 1.0]),
        lambda: hx.GridInterval(),
        lambda: hx.GridCell(),
        lambda: hx.GridResult(),
        lambda: hx.GridQuery("not bytes"),
    ]
    for case in cases:
        with pytest.raises(TypeError):
            case()


def test_sequence_of_axes_is_accepted(grid_2d):
    spec = hx.GridAxisSpec(1.0, 3.0, 2)
    assert grid_2d.get_grid((spec, spec)).counts == grid_2d.get_grid([spec, spec]).counts
    assert sum(grid_2d.get_grid(axes=[spec, spec], max_cells=9).counts) == 3
