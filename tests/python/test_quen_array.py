import ctypes
import gc
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import pyhalvex

_capsule_pointer = ctypes.pythonapi.PyCapsule_GetPointer
_capsule_pointer.restype = ctypes.c_void_p
_capsule_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]


def address(view):
    return _capsule_pointer(view.values, None)


def misaligned(values, dtype):
    """A C-contiguous but misaligned array holding `values`."""
    dtype = np.dtype(dtype)
    raw = np.zeros(len(values) * dtype.itemsize + 1, dtype=np.uint8)
    array = raw[1:].view(dtype)
    array[:] = values
    assert array.flags.c_contiguous and not array.flags.aligned
    return array


# argument, expected type, whether the argument's own memory is viewed
CASES = {
    "float64": (np.zeros(5, dtype=np.float64), pyhalvex.Double, True),
    "float32": (np.zeros(5, dtype=np.float32), pyhalvex.Float, True),
    "int32": (np.zeros(5, dtype=np.int32), pyhalvex.Int32, True),
    "int64": (np.zeros(5, dtype=np.int64), pyhalvex.Int64, True),
    "empty": (np.zeros(0), pyhalvex.Double, True),
    "list-of-ints": ([1, 2, 3], pyhalvex.Double, False),
    "tuple": ((1.5, 2.5), pyhalvex.Double, False),
    "int16": (np.zeros(4, dtype=np.int16), pyhalvex.Double, False),
    "bool": (np.zeros(4, dtype=bool), pyhalvex.Double, False),
    "strided-float32": (np.zeros(8, dtype=np.float32)[::2], pyhalvex.Double, False),
    "reversed-int64": (np.zeros(8, dtype=np.int64)[::-1], pyhalvex.Double, False),
    "broadcast-int32": (np.broadcast_to(np.int32(3), (6,)), pyhalvex.Double, False),
    "misaligned-float64": (misaligned([1.0, 2.0, 3.0], np.float64), pyhalvex.Double, False),
    "misaligned-float32": (misaligned([1.0, 2.0, 3.0], np.float32), pyhalvex.Float, False),
    "misaligned-int64": (misaligned([1, 2, 3], np.int64), pyhalvex.Int64, False),
}


@pytest.mark.parametrize("values, type_, in_place", CASES.values(), ids=CASES.keys())
def test_build_picks_overload_and_views_without_copy_only_when_it_can(values, type_, in_place):
    view = pyhalvex.buildQuenArray(values)
    assert view.type == type_
    assert isinstance(view.type, pyhalvex.Quen_dtype)
    assert view.length == len(values)
    if in_place:
        assert address(view) == values.ctypes.data
    elif isinstance(values, np.ndarray):
        assert address(view) != values.ctypes.data


def test_view_is_its_own_array():
    view = pyhalvex.buildQuenArray(np.arange(3.0))
    assert view._array is view


# None converts to a zero-dimensional float64 array (NaN).
@pytest.mark.parametrize("values", [np.float64(1.0), 2.5, None, np.zeros((2, 3)), np.zeros((1, 1), dtype=np.int32)])
def test_build_refuses_non_one_dimensional(values):
    with pytest.raises(RuntimeError, match="^Input array must be 1-dimensional$"):
        pyhalvex.buildQuenArray(values)


@pytest.mark.parametrize("values", [np.zeros(3, dtype=complex), "abc", [[1, 2], [3]], object()])
def test_build_refuses_what_no_overload_converts(values):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        pyhalvex.buildQuenArray(values)


def test_quen_array_has_no_constructor():
    with pytest.raises(TypeError):
        pyhalvex.QuenArray()


def test_converted_view_keeps_its_converted_array_alive():
    expected = pyhalvex.generate(np.array([0.25, 3.0, 7.5, -2.0]))
    view = pyhalvex.buildQuenArray([0.25, 3.0, 7.5, -2.0])
    gc.collect()
    # Reuse freed memory so a dangling view would read other values.
    junk = [np.full(4, 1e300) for _ in range(1000)]
    assert pyhalvex.generate_1DxP(view) == expected
    del junk


def test_view_of_array_in_place_keeps_array_alive():
    source = np.array([1.0, 2.0, 4.0])
    expected = pyhalvex.generate(source.copy())
    view = pyhalvex.buildQuenArray(source)
    del source
    gc.collect()
    junk = [np.full(3, -5.0) for _ in range(1000)]
    assert pyhalvex.generate_1DxP(view) == expected
    del junk


def test_huge_array_is_refused_before_any_copy():
    # 2^31 elements viewing one float: reading or copying it would take 16 GiB.
    huge = np.lib.stride_tricks.as_strided(np.zeros(1), shape=(2**31,), strides=(0,))
    with pytest.raises(ValueError, match="2147483648 elements"):
        pyhalvex.buildQuenArray(huge)
    with pytest.raises(ValueError, match="2147483653 elements"):
        pyhalvex.buildQuenArray(np.broadcast_to(np.int8(1), (2**31 + 5,)))


# The copy of a strided view just under the length limit would take 16 GiB; with the address space capped,
# NumPy's MemoryError must reach the caller rather than read as "incompatible function arguments".
@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="caps the address space through /proc and rlimit")
def test_memory_error_of_the_copy_reaches_the_caller():
    code = """
        import resource
        import numpy as np
        import pyhalvex

        with open("/proc/self/status") as status:
            used = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
        resource.setrlimit(resource.RLIMIT_AS, (used + (1 << 30), resource.getrlimit(resource.RLIMIT_AS)[1]))
        for dtype in (np.float64, np.float32):
            huge = np.lib.stride_tricks.as_strided(np.zeros(1, dtype), shape=(2**31 - 1,), strides=(0,))
            try:
                pyhalvex.buildQuenArray(huge)
            except MemoryError:
                print("MemoryError")
            except Exception as error:
                print(type(error).__name__, error)
        """
    run = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["MemoryError", "MemoryError"]


@pytest.mark.parametrize(
    "values",
    [
        np.arange(1.0, 21.0)[::2],
        np.arange(1, 21, dtype=np.int64)[::-1],
        np.broadcast_to(np.float32(2.5), (7,)),
        misaligned([0.5, 1.5, 2.5, 3.5], np.float64),
        misaligned([1, 2, 3], np.int32),
    ],
    ids=["strided", "reversed", "broadcast", "misaligned-float64", "misaligned-int32"],
)
def test_converted_view_holds_the_values_in_order(values):
    expected = pyhalvex.generate(np.array(values, dtype=np.float64))
    assert pyhalvex.generate_1DxP(pyhalvex.buildQuenArray(values)) == expected
