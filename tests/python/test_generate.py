import warnings

import numpy as np
import pytest

import pyhalvex

ELEMENT_TYPES = [np.float64, np.float32, np.int64, np.int32]

# arrays, type, configuration byte, direct function (None: not built yet)
ROADS = [
    (1, pyhalvex.XP, 0x02, "generate_1DxP"),
    (1, pyhalvex.XF, 0x01, "generate_1DxF"),
    (1, pyhalvex.XT, 0x00, "generate_1DxT"),
    (2, pyhalvex.XP, 0x11, "generate_2DxP"),
    (2, pyhalvex.XF, 0x10, "generate_2DxF"),
    (3, pyhalvex.XP, 0x21, "generate_3DxP"),
    (3, pyhalvex.XF, 0x20, "generate_3DxF"),
    (4, pyhalvex.XP, 0x31, "generate_4DxP"),
    (4, pyhalvex.XF, 0x30, "generate_4DxF"),
]
ROAD_IDS = [f"{n}D-{t.name}" for n, t, _, _ in ROADS]
DIRECT_ROADS = [road for road in ROADS if road[3]]
DIRECT_IDS = [f"{n}D-{t.name}" for n, t, _, _ in DIRECT_ROADS]


def typed(columns, dtypes):
    """One column of each element type in turn; integer columns get their special values replaced."""
    arrays = []
    for i, dtype in enumerate(dtypes):
        column = columns[i % 3] * (1 + i)
        if not np.issubdtype(dtype, np.floating):
            column = np.nan_to_num(column, nan=0.0, posinf=1e6, neginf=-1e6)
        arrays.append(column.astype(dtype))
    return arrays


# ---- options -------------------------------------------------------------------------------


def test_options_defaults():
    options = pyhalvex.HalvexOptions()
    assert options.dimensions == 1
    assert options.type == pyhalvex.XP
    assert options.default_mode is True


@pytest.mark.parametrize("args, kwargs", [((2,), {}), ((), {"dimensions": 2}), ((pyhalvex.XF,), {})])
def test_options_take_no_constructor_arguments(args, kwargs):
    with pytest.raises(TypeError):
        pyhalvex.HalvexOptions(*args, **kwargs)


@pytest.mark.parametrize(
    "field, value",
    [("type", 2), ("type", "XF"), ("type", pyhalvex.Double), ("dimensions", "2"), ("dimensions", 2**40),
     ("default_mode", "yes")],
)
def test_options_refuse_values_of_the_wrong_type(field, value):
    options = pyhalvex.HalvexOptions()
    with pytest.raises(TypeError):
        setattr(options, field, value)


def test_options_store_what_is_assigned():
    options = pyhalvex.HalvexOptions()
    options.dimensions = 3
    options.type = pyhalvex.ConfigType(5)
    options.default_mode = False
    assert (options.dimensions, int(options.type), options.default_mode) == (3, 5, False)
    type_ = options.type
    options.type = pyhalvex.XT
    assert int(type_) == 5  # reading gives a copy


# ---- the generate road ---------------------------------------------------------------------


@pytest.mark.parametrize("n, type_, wire, direct", ROADS, ids=ROAD_IDS)
@pytest.mark.parametrize("dtype", ELEMENT_TYPES, ids=lambda t: t.__name__)
def test_generate_selects_configuration_for_each_element_type(
    columns, make_options, generate_or_skip, config_of, n, type_, wire, direct, dtype
):
    arrays = typed(columns, [dtype] * n)
    buffer = generate_or_skip(*arrays, make_options(type_))
    assert isinstance(buffer, bytes)
    assert config_of(buffer) == wire
    assert pyhalvex.read(buffer).dims == n


@pytest.mark.parametrize("n, type_, wire, direct", DIRECT_ROADS, ids=DIRECT_IDS)
@pytest.mark.parametrize("default_mode", [True, False])
def test_generate_equals_direct_function(columns, make_options, n, type_, wire, direct, default_mode):
    arrays = typed(columns, ELEMENT_TYPES[:n])  # float64 first, other element types in the other dimensions
    views = [pyhalvex.buildQuenArray(a) for a in arrays]
    expected = getattr(pyhalvex, direct)(*views, default_mode=default_mode)
    assert pyhalvex.generate(*arrays, make_options(type_, default_mode)) == expected


def test_generate_default_is_1DxP_of_buildQuenArray(columns):
    a = columns[0]
    assert pyhalvex.generate(a) == pyhalvex.generate_1DxP(pyhalvex.buildQuenArray(a))


def test_default_mode_reaches_the_codec(make_options):
    small = np.array([0.001, 0.02, 0.3, 0.45, -0.7, 0.9])
    view = pyhalvex.buildQuenArray(small)
    on, off = pyhalvex.generate_1DxT(view), pyhalvex.generate_1DxT(view, default_mode=False)
    assert on != off
    assert off == pyhalvex.generate(small, make_options(pyhalvex.XT, False))
    assert pyhalvex.generate_1DxT(view, None) == off


def test_options_dimensions_are_ignored_and_kept(config_of):
    options = pyhalvex.HalvexOptions()
    options.dimensions = 4
    options.type = pyhalvex.XF
    assert config_of(pyhalvex.generate(np.arange(5.0), options)) == 0x01
    assert options.dimensions == 4


def strided(values):
    return np.repeat(values, 3)[::3]


def reversed_(values):
    return values[::-1].copy()[::-1]


def misaligned(values):
    raw = np.zeros(values.nbytes + 1, dtype=np.uint8)
    out = raw[1:].view(values.dtype)
    out[:] = values
    assert not out.flags.aligned
    return out


LAYOUTS = {
    "strided": strided,
    "reversed": lambda v: v[::-1],
    "reversed-twice": reversed_,
    "broadcast": lambda v: np.broadcast_to(v[:1], v.shape),
    "misaligned": misaligned,
    "column-of-2d": lambda v: np.stack([v, v], axis=1)[:, 1],
    "offset-view": lambda v: np.concatenate([v[:1], v])[1:],
}


@pytest.mark.parametrize("layout", sorted(LAYOUTS))
@pytest.mark.parametrize("dtype", ELEMENT_TYPES, ids=lambda t: t.__name__)
def test_non_contiguous_arrays_are_read_element_by_element(columns, make_options, layout, dtype):
    make = LAYOUTS[layout]
    a, b, c = typed(columns, [dtype] * 3)
    odd = make(a)
    same = np.ascontiguousarray(odd)
    assert np.array_equal(odd, same, equal_nan=np.issubdtype(dtype, np.floating))
    assert pyhalvex.generate(odd) == pyhalvex.generate(same)
    assert pyhalvex.generate(b, odd, make_options(pyhalvex.XF)) == pyhalvex.generate(b, same, make_options(pyhalvex.XF))
    assert pyhalvex.generate(b, c, odd) == pyhalvex.generate(b, c, same)


def test_strided_array_is_not_read_as_contiguous():
    base = np.arange(1.0, 41.0)
    assert pyhalvex.generate(base[::2]) != pyhalvex.generate(base[:20])


@pytest.mark.parametrize("position", [0, 1])
def test_arrays_of_2_31_elements_are_refused(position):
    huge = np.lib.stride_tricks.as_strided(np.zeros(1), shape=(2**31,), strides=(0,))
    arrays = [np.zeros(3), np.zeros(3)]
    arrays[position] = huge
    with pytest.raises(ValueError, match="2147483648 elements; at most 2147483647"):
        pyhalvex.generate(*arrays)


# ---- failures ------------------------------------------------------------------------------


@pytest.mark.parametrize("dtype", [np.uint8, np.float16, bool, np.uint32, ">f8", ">i4", np.int16, complex, object])
def test_unsupported_element_types(dtype):
    with pytest.raises(
        RuntimeError, match=r"^Unsupported NumPy dtype for QuenArray\. Supported types: float64, float32, int64, int32\.$"
    ):
        pyhalvex.generate(np.zeros(3, dtype=dtype))


@pytest.mark.parametrize("bad", [np.zeros((2, 3)), np.array(1.0), np.zeros((2, 3), dtype=np.uint8)])
def test_arrays_must_be_one_dimensional(bad):
    with pytest.raises(RuntimeError, match="^Input array must be 1-dimensional$"):
        pyhalvex.generate(bad)


def test_views_are_made_before_options_are_checked(make_options):
    with pytest.raises(RuntimeError, match="^Input array must be 1-dimensional$"):
        pyhalvex.generate(np.zeros(3), np.zeros((2, 3)), make_options(pyhalvex.XT))


@pytest.mark.parametrize("n", [2, 3, 4])
def test_tiny_exists_only_in_one_dimension(make_options, n):
    with pytest.raises(ValueError, match=f"^Unsupported configuration type for {n}D$"):
        pyhalvex.generate(*[np.zeros(3)] * n, make_options(pyhalvex.XT))


@pytest.mark.parametrize("n", [1, 2, 3, 4])
def test_unknown_config_type_value(make_options, n):
    with pytest.raises(ValueError, match=f"^Unsupported configuration type for {n}D$"):
        pyhalvex.generate(*[np.zeros(3)] * n, make_options(pyhalvex.ConfigType(5)))


@pytest.mark.parametrize("type_", [pyhalvex.XP, pyhalvex.XF], ids=["XP", "XF"])
def test_unequal_lengths_in_three_dimensions(make_options, type_):
    with pytest.raises(ValueError, match="^Dimensions must be of equal length$"):
        pyhalvex.generate(np.zeros(3), np.zeros(3), np.zeros(4), make_options(type_))


def test_unequal_lengths_in_2DxP():
    with pytest.raises(ValueError, match="^Dimensions must be of equal length$"):
        pyhalvex.generate(np.zeros(3), np.zeros(4))


@pytest.mark.parametrize(
    "args",
    [
        (np.zeros(3), None),
        ([1.0, 2.0],),
        (None,),
        (np.zeros(3),) * 5,
        (np.zeros(3), 1),
        (np.zeros(3), np.zeros(3), pyhalvex.XF),
    ],
    ids=["options-None", "list", "None", "five-arrays", "options-int", "options-enum"],
)
def test_generate_refuses_argument_types(args):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        pyhalvex.generate(*args)


def test_generate_refuses_quen_array():
    with pytest.raises(TypeError):
        pyhalvex.generate(pyhalvex.buildQuenArray(np.zeros(3)))


@pytest.mark.parametrize("n, type_, wire, direct", DIRECT_ROADS, ids=DIRECT_IDS)
def test_direct_functions_take_only_quen_arrays(n, type_, wire, direct, config_of):
    function = getattr(pyhalvex, direct)
    view = pyhalvex.buildQuenArray(np.arange(1.0, 6.0))
    assert config_of(function(*[view] * n)) == wire
    for bad in (np.arange(1.0, 6.0), None, [1.0, 2.0]):
        with pytest.raises(TypeError, match="incompatible function arguments"):
            function(*[view] * (n - 1), bad)
    with pytest.raises(TypeError):
        function(*[view] * n, default_mode="yes")


# ---- rows dropped at the trie size limit ---------------------------------------------------------------------


@pytest.fixture(scope="module")
def past_the_size_limit():
    """40000 rows of four columns whose 4DxP trie outgrows 2^30 bytes at row 38812: every row opens new nodes
    below the root (256 sign/below-one slots times 1024 level-one slots by the magnitudes of the first columns).
    One generation of them takes about 1 GB and a few seconds."""
    n = 40000
    row = np.arange(n)
    classes, rest = row % 256, row // 256
    # one value per magnitude (top four bits of a 10-bit code): binary distances 2^k, then fractions next to 1
    by_magnitude = np.array([2.0 ** (2.0**k) for k in range(10)] + [1 + 2.0**-j for j in (1, 2, 3, 4, 5, 20)])
    magnitudes = [rest % 16, rest // 16 % 16, rest // 256 % 4 * 4, np.zeros(n, dtype=np.int64)]
    arrays = []
    for d in range(4):
        cls = classes >> (2 * d) & 3
        value = by_magnitude[magnitudes[d]]
        value = np.where(cls & 1, 1.0 / value, value)
        arrays.append(np.where(cls & 2, -value, value))
    return arrays


def test_size_stop_warns_and_returns_the_partial_buffer(past_the_size_limit, make_options, config_of, columns):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        buffer = pyhalvex.generate(*past_the_size_limit, make_options(pyhalvex.XP))
        assert [(w.category, str(w.message), w.filename) for w in caught] == [
            (RuntimeWarning, "generate (4DxP) stopped at the trie size limit: 38813 of 40000 rows kept", __file__)
        ]
        assert config_of(buffer) == 0x31
        # the record of that stop is gone: a later run that does not stop does not warn
        pyhalvex.generate(*columns, make_options(pyhalvex.XP))
        assert len(caught) == 1


def test_size_stop_warning_raises_under_the_error_filter(past_the_size_limit):
    views = [pyhalvex.buildQuenArray(a) for a in past_the_size_limit]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(RuntimeWarning, match=r"^generate_4DxP stopped at the trie size limit: 38813 of 40000 rows kept$"):
            pyhalvex.generate_4DxP(*views)


COMPACT_DIRECT = [(3, "generate_3DxPc"), (4, "generate_4DxPc")]


@pytest.mark.parametrize(
    "n, direct", [(n, direct) for n, _, _, direct in DIRECT_ROADS] + COMPACT_DIRECT,
    ids=[direct for _, _, _, direct in DIRECT_ROADS] + [d for _, d in COMPACT_DIRECT],
)
def test_generations_below_the_size_limit_do_not_warn(columns, make_options, n, direct):
    arrays = typed(columns, [np.float64] * n)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        getattr(pyhalvex, direct)(*[pyhalvex.buildQuenArray(a) for a in arrays])
