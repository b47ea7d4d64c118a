import math

import numpy as np
import pytest

import pyhalvex as hx
from halvex_walk import Payload, make_buffer, node_bytes

INF = math.inf


def q(a):
    return hx.buildQuenArray(np.asarray(a, dtype=np.float64))


def columns(n, dims, seed):
    """Dense positive columns around [2, 4) x [1.5, 2) x [8, 16) with NaN, infinities and zeros mixed in."""
    rng = np.random.default_rng(seed)
    cols = [rng.uniform(1.9, 4.2, n), rng.uniform(1.45, 2.05, n), rng.uniform(7.5, 16.5, n)][:dims]
    for c in cols:
        hit = rng.random(n) < 0.02
        c[hit] = rng.choice([np.nan, np.inf, -np.inf, 0.0], hit.sum())
    return cols


def inside(cols, ranges):
    """Rows whose every value lies in its half-open range [lo, hi)."""
    keep = np.ones(len(cols[0]), dtype=bool)
    with np.errstate(invalid="ignore"):
        for c, (lo, hi) in zip(cols, ranges):
            keep &= (c >= lo) & (c < hi)
    return int(keep.sum())


def box_tuple(box, dims):
    names = ["min_x", "max_x", "min_y", "max_y", "min_z", "max_z"][: 2 * dims]
    return tuple(getattr(box, n) for n in names)


# Edges of the bins used below: 1/32 apart in [2, 4), 1/128 in [1.5, 2), 1/4 in [8, 16); [4, 4.125) follows 4.
@pytest.mark.parametrize("dims", [2, 3])
def test_counts_and_boxes_against_rows(dims):
    cols = columns(200_000, dims, seed=dims)
    query = hx.BoundingBox(hx.generate_2DxP(*map(q, cols)) if dims == 2 else hx.generate_3DxP(*map(q, cols)))
    run = query.get_counts if dims == 2 else query.get_counts_3d
    make = hx.BoundingBoxCoordinate2D if dims == 2 else hx.BoundingBoxCoordinate3D

    # Every side on a bin edge: the inner range is exactly those bins and the outer pair copies the inner one.
    edges = [2.0, 3.96875, 1.5, 1.9921875, 8.0, 15.75][: 2 * dims]
    (inner_box, inner), (outer_box, outer) = run(make(*edges))
    assert inner == outer == inside(cols, [(2.0, 4.0), (1.5, 2.0), (8.0, 16.0)][:dims])
    assert box_tuple(inner_box, dims) == box_tuple(outer_box, dims) == tuple(edges)

    # x sides between edges: inner from the first edge above 2.01 to the last below 3.99, outer one bin wider on
    # both x sides (in 3-D every side is widened).
    (inner_box, inner), (outer_box, outer) = run(make(2.01, 3.99, *edges[2:]))
    assert inner == inside(cols, [(2.03125, 4.0), (1.5, 2.0), (8.0, 16.0)][:dims])
    assert box_tuple(inner_box, dims) == (2.03125, 3.96875, *edges[2:])
    if dims == 2:
        assert outer == inside(cols, [(2.0, 4.125), (1.5, 2.0)])
        assert box_tuple(outer_box, 2) == (2.0, 4.0, 1.5, 1.9921875)
    else:
        # below 1.5 the bins are 1/256 wide, below 8 1/8; 16 starts a bin of width 1
        assert outer == inside(cols, [(2.0, 4.125), (1.49609375, 2.03125), (7.875, 17.0)])
        assert box_tuple(outer_box, 3) == (2.0, 4.0, 1.49609375, 2.0, 7.875, 16.0)

    # Everything: the rows whose values are all regular.
    (inner_box, inner), (_, outer) = run(make(*[-INF, INF] * dims))
    assert inner == outer == inside(cols, [(1e-300, 1e300)] * dims)


def test_empty_and_unusual_boxes():
    x, y = np.array([2.5, 3.5, 0.0]), np.array([1.75, 1.8, 1.8])
    query = hx.BoundingBox(hx.generate_2DxP(q(x), q(y)))
    (inner_box, inner), _ = query.get_counts(hx.BoundingBoxCoordinate2D(3.0, 2.0, 1.5, 2.0))  # min above max
    assert inner == 0 and inner_box.max_x == -INF and inner_box.max_y == -INF
    (_, inner), (outer_box, _) = query.get_counts(hx.BoundingBoxCoordinate2D(INF, INF, 1.5, 2.0))
    assert inner == 0 and outer_box.min_x == INF
    (_, inner), _ = query.get_counts(hx.BoundingBoxCoordinate2D(math.nan, 3.0, 1.5, 2.0))  # NaN min: from -inf
    assert inner == 1
    (_, inner), _ = query.get_counts(hx.BoundingBoxCoordinate2D(-INF, INF, -INF, INF))  # the zero row is never counted
    assert inner == 2


def test_box_argument_is_copied():
    query = hx.BoundingBox(hx.generate_2DxP(q([2.5]), q([2.5])))
    box = hx.BoundingBoxCoordinate2D(2, 3, 2, 3)
    (inner_box, inner), (outer_box, outer) = query.get_counts(box)
    assert (inner, outer) == (1, 1)
    assert box_tuple(box, 2) == (2.0, 3.0, 2.0, 3.0)
    assert inner_box is not box and outer_box is not inner_box


def test_records():
    assert box_tuple(hx.BoundingBoxCoordinate3D(), 3) == (0.0,) * 6
    c = hx.BoundingBoxCoordinate2D(1, 2, 3, 4)
    c.max_y = 5
    assert box_tuple(c, 2) == (1.0, 2.0, 3.0, 5.0)

    for cls, axes in [(hx.BoundingBoxBinIndices2D, "xy"), (hx.BoundingBoxBinIndices3D, "xyz")]:
        idx = cls(*range(1, 2 * len(axes) + 1))
        assert not idx.is_perfect_match
        for a in axes:
            for side in ("min", "max"):
                assert not getattr(idx, f"is_{a}_{side}_match")
                assert getattr(idx, f"{a}_{side}_match_flag")() is None
                assert getattr(idx, f"is_{a}_{side}_match")
        assert idx.is_perfect_match
        idx.x_min_match_flag()
        assert idx.is_perfect_match and idx.min_x == 1
        idx.min_x = 4294967295
        assert idx.min_x == 4294967295
        empty = cls()
        assert (empty.min_x, empty.max_x, empty.is_x_min_match) == (0, 0, False)


def test_argument_conversion_is_refused():
    idx = hx.BoundingBoxBinIndices2D()
    query = hx.BoundingBox(hx.generate_2DxP(q([2.5]), q([2.5])))
    cases = [
        lambda: hx.BoundingBoxBinIndices2D(-1, 0, 0, 0),
        lambda: hx.BoundingBoxBinIndices3D(0, 0, 0, 0, 0, 4294967296),
        lambda: hx.BoundingBoxBinIndices2D(1.0, 0, 0, 0),
        lambda: setattr(idx, "min_x", 4294967296),
        lambda: setattr(idx, "max_y", -1),
        lambda: setattr(idx, "min_y", 2.0),
        lambda: hx.BoundingBoxCoordinate2D(1, 2, 3),
        lambda: query.get_counts(hx.BoundingBoxCoordinate3D()),
        lambda: hx.BoundingBox(bytearray(b"HLVX")),
    ]
    for case in cases:
        with pytest.raises(TypeError):
            case()


def scaled(buffer, factor):
    """A 2DxP or 3DxP buffer of rows whose values are all regular, with every count multiplied by `factor`."""
    config, dims = buffer[8], 2 if buffer[8] == 0x11 else 3
    walk = Payload(buffer)
    nodes = []

    def copy(slots, depth):
        present = walk.node(slots)
        nodes.append(node_bytes(slots, {slot: count * factor for slot, count in present}))
        for _ in present if depth else ():
            copy(1024, depth - 1)

    copy(8**dims, dims)
    return make_buffer(config, b"".join(nodes))


@pytest.mark.parametrize("dims", [2, 3])
def test_box_totals_past_32_bits_are_returned(dims):
    # Two rows in two root slots (x above and below one), each counted 2^31 times: 2^32 in all.
    rows = [[2.0, 0.5]] + [[2.0, 2.0]] * (dims - 1)
    buffer = scaled((hx.generate_2DxP if dims == 2 else hx.generate_3DxP)(*map(q, rows)), 2**31)
    spec = hx.GridAxisSpec(-INF, INF, 1)
    assert sum(hx.GridQuery(buffer).get_grid([spec] * dims).counts) == 2**32
    query = hx.BoundingBox(buffer)
    run = query.get_counts if dims == 2 else query.get_counts_3d
    make = hx.BoundingBoxCoordinate2D if dims == 2 else hx.BoundingBoxCoordinate3D
    (_, inner), (_, outer) = run(make(*[0.25, 4.0] * dims))
    assert (inner, outer) == (2**32, 2**32)
