"""What float and int arguments and properties of the query classes take, and what they refuse."""

import math
from decimal import Decimal
from fractions import Fraction

import numpy as np
import pytest

import pyhalvex as hx


class IndexOnly:
    def __index__(self):
        return 5


class FloatOnly:
    def __float__(self):
        return 2.5


class IntOnly:
    def __int__(self):
        return 4


def set_and_get(record, field):
    def run(value):
        setattr(record, field, value)
        return getattr(record, field)

    return run


@pytest.fixture(scope="module")
def queries():
    a = hx.buildQuenArray(np.array([1.0, 2.0, 3.0]))
    return {"cdf": hx.CDF(hx.generate_1DxP(a)), "grid": hx.GridQuery(hx.generate_2DxP(a, a))}


def float_targets(queries):
    cdf = queries["cdf"]
    return {
        "GridAxisSpec(min)": lambda v: hx.GridAxisSpec(v, 3.0, 1).min,
        "GridAxisSpec.max=": set_and_get(hx.GridAxisSpec(), "max"),
        "BoundingBoxCoordinate2D(min_x)": lambda v: hx.BoundingBoxCoordinate2D(v, 0.0, 0.0, 0.0).min_x,
        "BoundingBoxCoordinate3D.max_z=": set_and_get(hx.BoundingBoxCoordinate3D(), "max_z"),
        "CDF.get_cdf(value)": lambda v: cdf.get_cdf(v, True),
    }


def int_targets(queries):
    grid = queries["grid"]
    axes = [hx.GridAxisSpec(1.0, 3.0, 1)] * 2
    return {
        "GridAxisSpec(steps)": lambda v: hx.GridAxisSpec(0.0, 1.0, v).steps,
        "GridAxisSpec.steps=": set_and_get(hx.GridAxisSpec(), "steps"),
        "BoundingBoxBinIndices2D(min_x)": lambda v: hx.BoundingBoxBinIndices2D(v, 0, 0, 0).min_x,
        "BoundingBoxBinIndices3D.max_z=": set_and_get(hx.BoundingBoxBinIndices3D(), "max_z"),
        "GridQuery.get_grid(max_cells)": lambda v: len(grid.get_grid(axes, v).counts),
    }


def outcome(target, value):
    """The target's result, or the text of the query's own refusal (a conversion failure is raised)."""
    try:
        return target(value)
    except (ValueError, RuntimeError) as error:
        return str(error)


# Accepted values and what the field holds afterwards (a float field: any number Python makes a float of).
FLOAT_ACCEPTED = [
    (2, 2.0),
    (1.5, 1.5),
    (True, 1.0),
    (-1, -1.0),
    (math.inf, math.inf),
    (2**64, 1.8446744073709552e19),
    (np.float64(2.5), 2.5),
    (np.float32(0.5), 0.5),
    (np.int64(3), 3.0),
    (Fraction(1, 2), 0.5),
    (Decimal("1.5"), 1.5),
    (IndexOnly(), 5.0),
    (FloatOnly(), 2.5),
]
FLOAT_REFUSED = ["1.5", None, 2**1100, IntOnly(), 1j, [1.0]]

# An index field takes an int or an object with __index__ that fits its unsigned range, never a float.
INT_ACCEPTED = [
    (7, 7),
    (0, 0),
    (True, 1),
    (2**32 - 1, 2**32 - 1),
    (np.int64(3), 3),
    (np.uint32(7), 7),
    (np.array(3), 3),
    (IndexOnly(), 5),
]
INT_REFUSED = [-1, 2**32, 1.0, np.float64(2.0), np.float32(0.5), Fraction(1, 2), Decimal("1"), np.bool_(True),
               IntOnly(), FloatOnly(), "1", None]


@pytest.mark.parametrize("value, expected", FLOAT_ACCEPTED, ids=[repr(v) for v, _ in FLOAT_ACCEPTED])
def test_float_arguments_take_numbers(queries, value, expected):
    for name, target in float_targets(queries).items():
        result = target(value)
        assert result == target(expected) and type(result) is float, name
    assert float_targets(queries)["GridAxisSpec.max="](value) == expected


@pytest.mark.parametrize("value, expected", INT_ACCEPTED, ids=[repr(v) for v, _ in INT_ACCEPTED])
def test_int_arguments_take_integers(queries, value, expected):
    for name, target in int_targets(queries).items():
        assert outcome(target, value) == outcome(target, expected), name
    assert int_targets(queries)["GridAxisSpec.steps="](value) == expected


@pytest.mark.parametrize("value", FLOAT_REFUSED, ids=repr)
def test_float_arguments_refuse_other_types(queries, value):
    for name, target in float_targets(queries).items():
        with pytest.raises(TypeError):
            target(value)


@pytest.mark.parametrize("value", INT_REFUSED, ids=repr)
def test_int_arguments_refuse_floats_negatives_and_overflow(queries, value):
    for name, target in int_targets(queries).items():
        if name.startswith("GridQuery") and value == 2**32:
            continue  # max_cells is 64-bit
        with pytest.raises(TypeError):
            target(value)


def test_max_cells_takes_the_unsigned_64_bit_range(queries):
    grid = queries["grid"]
    axes = [hx.GridAxisSpec(1.0, 3.0, 1)] * 2
    assert len(grid.get_grid(axes, 2**64 - 1).counts) == len(grid.get_grid(axes).counts)
    for value in (2**64, -1):
        with pytest.raises(TypeError):
            grid.get_grid(axes, value)


def test_axes_take_any_sequence_of_specs(queries):
    grid = queries["grid"]
    spec = hx.GridAxisSpec(1.0, 3.0, 2)
    expected = grid.get_grid([spec, spec]).counts
    for axes in ((spec, spec), iter_as_list([spec, spec])):
        assert grid.get_grid(axes).counts == expected
    for axes in (spec, [spec, 1.0], None, "ab"):
        with pytest.raises(TypeError):
            grid.get_grid(axes)


def iter_as_list(items):
    class Seq:
        def __len__(self):
            return len(items)

        def __getitem__(self, i):
            return items[i]

    return Seq()
