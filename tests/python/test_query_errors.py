"""Every validation message and configuration refusal of the grid and bounding-box queries: type and text."""

import math

import numpy as np
import pytest

import pyhalvex as hx

INF = math.inf


def q(values):
    return hx.buildQuenArray(np.asarray(values, dtype=np.float64))


@pytest.fixture(scope="module")
def buffers():
    a = [1.0, 2.0, 3.0]
    return {
        "1DxP": hx.generate_1DxP(q(a)),
        "2DxF": hx.generate_2DxF(q(a), q(a)),
        "2DxP": hx.generate_2DxP(q(a), q(a)),
        "3DxP": hx.generate_3DxP(q(a), q(a), q(a)),
        "3DxPc": hx.generate_3DxPc(q(a), q(a), q(a)),
        # payloads cut inside the root record: the reader keeps a null root
        "2DxP cut": hx.generate_2DxP(q(a), q(a))[:60],
        "3DxP cut": hx.generate_3DxP(q(a), q(a), q(a))[:60],
    }


BOX_2D = hx.BoundingBoxCoordinate2D(0, 1, 0, 1)
BOX_3D = hx.BoundingBoxCoordinate3D(0, 1, 0, 1, 0, 1)


def ok(steps=2):
    return hx.GridAxisSpec(1.0, 3.0, steps)


CASES = [
    # grid axes
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([hx.GridAxisSpec(), ok()]), ValueError,
     "steps must be greater than 0"),
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([ok()]), ValueError,
     "number of axes must match the buffer's dimensionality"),
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([ok(), ok(), ok()], 0), ValueError,
     "number of axes must match the buffer's dimensionality"),
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([ok(), ok()], 0), ValueError, "max_cells must be greater than 0"),
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([hx.GridAxisSpec(math.nan, 1.0, 0), ok()]), ValueError,
     "steps must be greater than 0"),
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([ok(), hx.GridAxisSpec(0.0, math.nan, 1)]), ValueError,
     "min and max must not be NaN"),
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([hx.GridAxisSpec(2.0, 1.0, 1), ok(0)]), ValueError,
     "min must be less than or equal to max"),
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([ok(), hx.GridAxisSpec(0.0, 2.0, 2, hx.Multiplicative)]),
     ValueError, "multiplicative scaling requires a strictly positive interior with end greater than start"),
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([ok(), hx.GridAxisSpec(-INF, 0.5, 2, hx.Multiplicative)]),
     ValueError, "multiplicative scaling requires a strictly positive finite interior with end greater than start"),
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([ok(), hx.GridAxisSpec(5.0, INF, 2, hx.Multiplicative)]),
     ValueError, "multiplicative scaling requires a strictly positive finite interior with end greater than start"),
    ("2DxP", lambda b: hx.GridQuery(b).get_grid([ok(4), ok(2)], 14), RuntimeError,
     "grid cell count exceeds max_cells"),
    # grid configuration refusals
    ("1DxP", lambda b: hx.GridQuery(b).get_grid([ok()]), RuntimeError, "Unsupported dimensions or bit length."),
    ("2DxF", lambda b: hx.GridQuery(b).get_grid([ok(), ok()]), RuntimeError, "Unsupported dimensions or bit length."),
    (None, lambda b: hx.GridQuery(b""), RuntimeError, "Buffer too small to contain Halvex header"),
    ("3DxPc", lambda b: hx.GridQuery(b), RuntimeError, "Unsupported Halvex format"),
    # bounding box
    ("3DxPc", lambda b: hx.BoundingBox(b), RuntimeError, "Unsupported Halvex format"),
    (None, lambda b: hx.BoundingBox(b""), RuntimeError, "Buffer too small to contain Halvex header"),
    ("3DxP", lambda b: hx.BoundingBox(b).get_counts(BOX_2D), RuntimeError, "Unsupported dimensions or bit length."),
    ("2DxP", lambda b: hx.BoundingBox(b).get_counts_3d(BOX_3D), RuntimeError,
     "Unsupported dimensions or bit length."),
    ("1DxP", lambda b: hx.BoundingBox(b).get_counts(BOX_2D), RuntimeError, "Unsupported dimensions or bit length."),
    ("1DxP", lambda b: hx.BoundingBox(b).get_counts_3d(BOX_3D), RuntimeError,
     "Unsupported dimensions or bit length."),
    ("2DxP cut", lambda b: hx.BoundingBox(b).get_counts(BOX_2D), RuntimeError,
     "Invalid trie node type for 2D bounding box."),
    ("3DxP cut", lambda b: hx.BoundingBox(b).get_counts_3d(BOX_3D), RuntimeError,
     "Invalid trie node type for 3D bounding box."),
    ("2DxP", lambda b: hx.BoundingBox(b).get_counts(None), RuntimeError, "box must not be None"),
    ("3DxP", lambda b: hx.BoundingBox(b).get_counts_3d(None), RuntimeError, "box must not be None"),
    # the grid refuses a damaged payload as the box does, before it looks at the axes
    ("3DxP cut", lambda b: hx.GridQuery(b).get_grid([ok(), ok(), ok()]), RuntimeError, "Trie node not initialized."),
    ("3DxP cut", lambda b: hx.GridQuery(b).get_grid([ok(), ok(), ok()], 0), RuntimeError,
     "Trie node not initialized."),
]


@pytest.mark.parametrize("config, call, error, message", CASES, ids=[c[3] + f"-{i}" for i, c in enumerate(CASES)])
def test_refusal(buffers, config, call, error, message):
    with pytest.raises(error) as raised:
        call(buffers[config] if config else b"")
    assert str(raised.value) == message
    assert type(raised.value) is error
