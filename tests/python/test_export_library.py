"""The export library in pyhalvex.libs/ beside the module: opened on the first export, wherever pyarrow lives."""

import os
import shutil
import subprocess
import sys
import textwrap

import numpy as np
import pyarrow.parquet as pq
import pytest

import pyhalvex

LIBRARY_DIR = os.path.join(os.path.dirname(pyhalvex.__file__), "pyhalvex.libs")
LIBRARY_NAME = "halvex_export.dll" if sys.platform == "win32" else "libhalvex_export.so"
ARROW_MAJOR = "20"


def _buffer():
    return pyhalvex.generate(np.arange(1.0, 50.0))


def _env(*python_path):
    """This process's environment without the interpreter's variables; PYTHONPATH from the given folders."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    if python_path:
        env["PYTHONPATH"] = os.pathsep.join(str(p) for p in python_path)
    return env


def _run(code, cwd, env, executable=sys.executable):
    return subprocess.run([str(executable), "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=120, cwd=cwd, env=env)


def _install_module(site_dir, with_library=True):
    """The module's files as an installed wheel lays them out."""
    shutil.copy2(pyhalvex.__file__, site_dir)
    if with_library:
        shutil.copytree(LIBRARY_DIR, os.path.join(site_dir, "pyhalvex.libs"))


def _venv_python(root):
    return os.path.join(root, "Scripts", "python.exe") if sys.platform == "win32" else os.path.join(root, "bin", "python")


# Generates, exports before anything imported pyarrow, and tells where the module and pyarrow came from.
GENERATE_AND_EXPORT = """
import os, sys
import numpy as np
import pyhalvex
mapped = lambda: open("/proc/self/maps").read() if os.path.exists("/proc/self/maps") else ""
print("arrow before export:", "pyarrow" in sys.modules or "libarrow" in mapped())
pyhalvex.export_tree(pyhalvex.generate(np.arange(1.0, 50.0)), "bins.parquet", pyhalvex.PARQUET)
import pyarrow, pyarrow.parquet as pq
print("module:", os.path.dirname(os.path.abspath(pyhalvex.__file__)))
print("pyarrow:", os.path.dirname(os.path.abspath(pyarrow.__file__)))
print("rows:", pq.read_table("bins.parquet").num_rows)
"""


def _fields(stdout):
    return dict(line.split(": ", 1) for line in stdout.splitlines() if line.split(": ", 1)[0] in
                ("arrow before export", "module", "pyarrow", "rows"))


def _base_interpreter():
    """The interpreter that a venv made from this one layers over. Before 3.11, inside a venv on POSIX,
    sys._base_executable names the venv's own interpreter; the base's then lies under sys.base_prefix."""
    base = getattr(sys, "_base_executable", sys.executable)
    if os.name == "posix" and sys.prefix != sys.base_prefix and sys.version_info < (3, 11):
        under_base = os.path.join(sys.base_prefix, "bin", "python%d.%d" % sys.version_info[:2])
        if os.access(under_base, os.X_OK):
            base = under_base
    return base


# What a layering imports: NumPy and pyarrow of the major the module is built against.
LAYER_PROBE = f"""
import numpy, pyarrow, pyarrow.parquet
assert pyarrow.__version__.split(".")[0] == "{ARROW_MAJOR}", "pyarrow " + pyarrow.__version__
"""


@pytest.mark.parametrize("layer", ["system site", "path file"])
def test_layered_venv_over_a_base_with_pyarrow_imports_generates_and_exports(tmp_path, layer):
    """A venv that holds only the module, pyarrow coming from another layer: the base interpreter's site
    packages (--system-site-packages), or this environment's site packages named by a .pth file."""
    base = _base_interpreter()
    root = tmp_path / "venv"
    flags = ["--system-site-packages"] if layer == "system site" else []
    subprocess.run([base, "-m", "venv", *flags, "--without-pip", str(root)], check=True, timeout=120, env=_env())
    python = _venv_python(root)
    layout = _run("import sys, sysconfig; print(sys.base_prefix); print(sysconfig.get_path('platlib'))",
                  tmp_path, _env(), executable=python)
    assert layout.returncode == 0, layout.stderr
    base_prefix, site_dir = layout.stdout.splitlines()
    assert os.path.realpath(base_prefix) == os.path.realpath(sys.base_prefix), (base, base_prefix)
    assert os.path.realpath(site_dir).startswith(os.path.realpath(root)), site_dir
    if layer == "system site":
        probe = _run(LAYER_PROBE, tmp_path, _env(), executable=python)
        if probe.returncode != 0:
            reason = (probe.stderr.strip().splitlines() or ["no output"])[-1]
            pytest.skip(f"a venv over {base} cannot import NumPy and pyarrow {ARROW_MAJOR}.x ({reason})")
    if layer == "path file":
        import pyarrow
        sites = {os.path.dirname(os.path.dirname(os.path.realpath(m.__file__))) for m in (np, pyarrow)}
        with open(os.path.join(site_dir, "layer.pth"), "w") as pth:
            pth.writelines(site + "\n" for site in sorted(sites))
    _install_module(site_dir)

    run = _run(GENERATE_AND_EXPORT, tmp_path, _env(), executable=python)
    assert run.returncode == 0, run.stderr
    fields = _fields(run.stdout)
    assert fields["arrow before export"] == "False"
    assert os.path.realpath(fields["module"]) == os.path.realpath(site_dir)
    assert not os.path.realpath(fields["pyarrow"]).startswith(os.path.realpath(root) + os.sep), fields
    expected = tmp_path / "expected.parquet"
    pyhalvex.export_tree(_buffer(), str(expected), pyhalvex.PARQUET)
    assert int(fields["rows"]) == pq.read_table(str(expected)).num_rows > 0
    assert "Exported successfully to: bins.parquet" in run.stdout


def test_without_pyarrow_an_export_raises_runtime_error_and_a_later_one_succeeds(tmp_path):
    run = _run(
        """
        import os, sys
        import numpy as np
        import pyhalvex
        buffer = pyhalvex.generate(np.arange(1.0, 50.0))
        sys.modules["pyarrow"] = None  # import pyarrow raises ImportError
        try:
            pyhalvex.export_tree(buffer, "bins.arrow")
        except RuntimeError as error:
            print(f"{type(error).__name__}|{error}|{type(error.__cause__).__name__}")
        print("files:", os.listdir("."))
        del sys.modules["pyarrow"]
        pyhalvex.export_tree(buffer, "bins.arrow")
        print("files:", os.listdir("."))
        """,
        tmp_path,
        _env(os.path.dirname(pyhalvex.__file__)),
    )
    assert run.returncode == 0, run.stderr
    lines = [line for line in run.stdout.splitlines() if not line.startswith(("[", "Header "))]
    kind, text, cause = lines[0].split("|")
    assert kind == "RuntimeError" and cause in ("ImportError", "ModuleNotFoundError"), lines
    assert text.startswith(f"export_tree needs pyarrow {ARROW_MAJOR}.x, which cannot be imported: "), text
    assert lines[1:] == ["files: []", "files: ['bins.arrow']"]


def test_pyarrow_of_another_major_is_refused_before_the_library_is_opened(tmp_path):
    stub = tmp_path / "stub" / "pyarrow"
    stub.mkdir(parents=True)
    (stub / "__init__.py").write_text('__version__ = "21.0.0"\n')
    (stub / "parquet.py").write_text("")
    run = _run(
        """
        import numpy as np
        import pyhalvex
        try:
            pyhalvex.export_tree(pyhalvex.generate(np.arange(1.0, 50.0)), "bins.arrow")
        except RuntimeError as error:
            print(f"{type(error).__name__}|{error}")
        print("halvex_export" in open("/proc/self/maps").read())
        """,
        tmp_path,
        _env(tmp_path / "stub", os.path.dirname(pyhalvex.__file__)),
    )
    assert run.returncode == 0, run.stderr
    lines = [line for line in run.stdout.splitlines() if not line.startswith("[")]
    assert lines == [f"RuntimeError|export_tree needs pyarrow {ARROW_MAJOR}.x; pyarrow 21.0.0 is installed", "False"]


def test_missing_library_raises_runtime_error_naming_its_path(tmp_path):
    site_dir = tmp_path / "site"
    site_dir.mkdir()
    _install_module(site_dir, with_library=False)
    run = _run(
        """
        import os
        import numpy as np
        import pyhalvex
        buffer = pyhalvex.generate(np.arange(1.0, 50.0))
        for _ in range(2):
            try:
                pyhalvex.export_tree(buffer, "bins.arrow")
            except RuntimeError as error:
                print(f"{type(error).__name__}|{error}")
        print(pyhalvex.read(buffer).dims, os.path.exists("bins.arrow"))
        """,
        tmp_path,
        _env(site_dir),
    )
    assert run.returncode == 0, run.stderr
    lines = [line for line in run.stdout.splitlines() if not line.startswith("[")]
    expected = f"RuntimeError|Failed to load the export library {site_dir / 'pyhalvex.libs' / LIBRARY_NAME}: "
    assert len(lines) == 3 and all(line.startswith(expected) for line in lines[:2]), lines
    assert lines[2] == "1 False"


def test_export_lines_of_a_process_that_only_exports_are_flushed_at_exit(tmp_path):
    source = tmp_path / "bins.hlvx"
    pyhalvex.write(_buffer(), str(source))
    run = _run(
        """
        import pyhalvex
        pyhalvex.export_tree("bins.hlvx", "bins.csv", pyhalvex.CSV)
        """,
        tmp_path,
        _env(os.path.dirname(pyhalvex.__file__)),
    )
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    last = [line for line in run.stdout.splitlines() if "[halvex-export]" in line][-1]
    assert last.endswith("()]  Exported successfully to: bins.csv"), run.stdout
    assert "] [halvex-export/src/HalvexExporter.cpp:" in last



def test_an_export_starts_no_second_log_flusher(tmp_path):
    # The library's loggers write through to stdout; the module's flusher stays the only one.
    run = _run(
        """
        import os
        import numpy as np
        import pyarrow, pyarrow.parquet
        import pyhalvex
        threads = lambda: len(os.listdir("/proc/self/task"))
        buffer = pyhalvex.generate(np.arange(1.0, 50.0))
        before = threads()
        pyhalvex.export_tree(buffer, "bins.arrow")
        pyhalvex.export_tree(buffer, "bins.csv", pyhalvex.CSV)
        print("threads", before, threads())
        """,
        tmp_path,
        _env(os.path.dirname(pyhalvex.__file__)),
    )
    assert run.returncode == 0, run.stderr
    before, after = run.stdout.splitlines()[-1].split()[1:]
    assert before == after
    assert "Exported successfully to: bins.csv" in run.stdout
