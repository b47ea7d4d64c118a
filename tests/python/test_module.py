import importlib.util
import os
import shutil
import subprocess
import sys
import textwrap

import pytest

import pyhalvex

ENUMS = {
    "Quen_dtype": [("Double", 0), ("Float", 1), ("Int32", 2), ("Int64", 3)],
    "ConfigType": [("XP", 0), ("XF", 2), ("XT", 1)],
    "ConfigWire": [
        ("Config_1D_Tiny", 0x00),
        ("Config_1D_Fast", 0x01),
        ("Config_1D_Precise", 0x02),
        ("Config_2D_Fast", 0x10),
        ("Config_2D_Precise", 0x11),
        ("Config_3D_Fast", 0x20),
        ("Config_3D_Precise", 0x21),
        ("Config_4D_Fast", 0x30),
        ("Config_4D_Precise", 0x31),
    ],
    "GridScaling": [("Linear", 0), ("Multiplicative", 1)],
    "IntervalKind": [("Finite", 0), ("NegInf", 1), ("PosInf", 2)],
    "ExportFormat": [("ARROW", 0), ("PARQUET", 1), ("CSV", 2)],
}

ONE_DIMENSIONAL_QUERIES = [
    "TopKResult", "TopKResultVector", "TopK", "MinMax", "MinMaxResult", "MinMaxResultVector", "Percentile", "CDF",
]

# Names the module registers so far, in registration order.
REGISTERED = [
    "Quen_dtype", "QuenArray", "buildQuenArray",
    "ConfigType", "HalvexOptions", "generate",
    "generate_1DxT", "generate_1DxF", "generate_1DxP", "generate_2DxF", "generate_2DxP",
    "generate_3DxF", "generate_3DxP", "generate_3DxPc",
    "generate_4DxF", "generate_4DxP", "generate_4DxPc",
    "write",
    "ConfigWire", "HalvexHeader", "HalvexReader", "read",
    *ONE_DIMENSIONAL_QUERIES,
    "BoundingBox", "BoundingBoxCoordinate2D", "BoundingBoxBinIndices2D", "BoundingBoxCoordinate3D",
    "BoundingBoxBinIndices3D",
    "GridScaling", "IntervalKind", "GridAxisSpec", "GridInterval", "GridCell", "GridResult", "GridQuery",
    "merge_halvex", "merge_halvex_to_file",
    "ExportFormat", "export_tree",
]


def test_public_names_are_the_registered_names_and_enum_members():
    members = {name for values in ENUMS.values() for name, _ in values}
    public = {name for name in dir(pyhalvex) if not name.startswith("_")}
    assert public == set(REGISTERED) | members


def test_query_classes_are_registered_in_order():
    assert [name for name in vars(pyhalvex) if name in ONE_DIMENSIONAL_QUERIES] == ONE_DIMENSIONAL_QUERIES


def test_module_has_no_docstring():
    assert pyhalvex.__doc__ is None


def test_no_compact_two_dimensional_function():
    assert not hasattr(pyhalvex, "generate_2DxPc")


@pytest.mark.parametrize("enum_name", sorted(ENUMS))
def test_enum_members_order_values_and_export(enum_name):
    enum = getattr(pyhalvex, enum_name)
    expected = ENUMS[enum_name]
    assert list(enum.__members__) == [name for name, _ in expected]
    for name, value in expected:
        member = getattr(enum, name)
        assert getattr(pyhalvex, name) is member
        assert int(member) == value
        assert enum(value) == member
        assert member.name == name


@pytest.mark.parametrize("enum_name", sorted(ENUMS))
def test_enum_is_not_arithmetic_and_equals_only_its_own_members(enum_name):
    enum = getattr(pyhalvex, enum_name)
    first, second = (getattr(enum, name) for name, _ in ENUMS[enum_name][:2])
    assert first != int(first)
    assert not (first == int(first))
    assert first != second
    with pytest.raises(TypeError):
        first + 1
    with pytest.raises(TypeError):
        first < second
    others = [getattr(pyhalvex, e) for e in ENUMS if e != enum_name]
    for other in others:
        for name, value in ENUMS[enum_name]:
            assert getattr(enum, name) != other(value)


def test_enum_from_int_accepts_any_value_but_ints_are_not_members():
    assert int(pyhalvex.ConfigType(5)) == 5
    assert pyhalvex.XF is pyhalvex.ConfigType.XF
    assert int(pyhalvex.XT) == 1
    assert pyhalvex.Double is pyhalvex.Quen_dtype.Double
    assert pyhalvex.Config_2D_Precise is pyhalvex.ConfigWire.Config_2D_Precise


def _run(code, executable=sys.executable):
    return subprocess.run([executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, timeout=120)


def test_import_prints_nothing_starts_no_thread_and_loads_no_arrow():
    result = _run(
        """
        import os
        import sys

        def threads():
            return len(os.listdir("/proc/self/task")) if os.path.isdir("/proc/self/task") else 0

        def arrow_mapped():
            if not os.path.exists("/proc/self/maps"):
                return []
            names = {line.split()[-1] for line in open("/proc/self/maps") if "/" in line}
            return sorted(n for n in names if "libarrow" in os.path.basename(n) or "libparquet" in os.path.basename(n))

        before = threads()
        import pyhalvex
        print(threads() - before, arrow_mapped(), "pyarrow" in sys.modules)
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout == "0 [] False\n"
    assert result.stderr == ""


def test_failure_in_module_body_becomes_import_error():
    # Executing the module a second time in one interpreter fails in the first registrar
    # (its types are already bound); the failure must surface as ImportError with its own text.
    result = _run(
        """
        import importlib.util, pyhalvex
        spec = importlib.util.spec_from_file_location("pyhalvex", pyhalvex.__file__)
        module = importlib.util.module_from_spec(spec)
        try:
            spec.loader.exec_module(module)
        except Exception as error:
            print(type(error).__name__, error)
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout == 'ImportError generic_type: type "Quen_dtype" is already registered!\n'


def _other_interpreters():
    """CPython executables of other minor versions: on PATH, installed beside this one, or under pyenv (whose
    shims on PATH run only the selected versions)."""
    own = sys.version_info[:2]
    folders = [os.path.dirname(os.path.realpath(sys.base_prefix))]
    if os.environ.get("PYENV_ROOT"):
        folders.append(os.path.join(os.environ["PYENV_ROOT"], "versions"))
    installs = [os.path.join(folder, entry) for folder in dict.fromkeys(folders) if os.path.isdir(folder)
                for entry in sorted(os.listdir(folder))]
    found = []
    for minor in range(8, 20):
        if (3, minor) == own:
            continue
        names = [os.path.join(install, "bin", f"python3.{minor}") for install in installs]
        names.append(shutil.which(f"python3.{minor}"))
        for path in names:
            if path and os.access(path, os.X_OK) and _run("pass", path).returncode == 0:
                found.append(path)
                break
    return found


LOAD_BY_PATH = """
import importlib.machinery, importlib.util, sys
path = sys.argv[1] if len(sys.argv) > 1 else {path!r}
loader = importlib.machinery.ExtensionFileLoader("pyhalvex", path)
spec = importlib.util.spec_from_file_location("pyhalvex", path, loader=loader)
try:
    importlib.util.module_from_spec(spec)
except ImportError as error:
    print(error)
print("pyhalvex" in sys.modules)
"""


def test_other_interpreter_version_is_refused():
    own = f"{sys.version_info[0]}.{sys.version_info[1]}"
    tried = 0
    for executable in _other_interpreters():
        result = _run(LOAD_BY_PATH.format(path=pyhalvex.__file__), executable)
        if "undefined symbol" in result.stdout or result.returncode != 0:
            continue  # an older interpreter cannot even load the shared library
        version = _run("import sys; print(sys.version, end='')", executable).stdout
        assert result.stdout == (
            f"Python version mismatch: module was compiled for Python {own}, "
            f"but the interpreter version is incompatible: {version}.\nFalse\n"
        )
        tried += 1
    if not tried:
        pytest.skip("no other CPython that can load this build")
