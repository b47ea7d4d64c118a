"""The module inside a process: forks, interpreter exit, its run path, source paths in log lines, file names."""

import os
import re
import shutil
import subprocess
import sys
import time

import numpy as np
import pyarrow
import pytest

import pyhalvex


def _buffer():
    return pyhalvex.generate(np.array([1.0, 2.5, -3.0, np.nan]))


def _wait(pid, seconds=20.0):
    """Exit status of a child, or None (after killing it) when it has not finished in time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            return os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode") else status >> 8
        time.sleep(0.05)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    return None


@pytest.mark.skipif(not hasattr(os, "fork"), reason="no fork() on this platform")
def test_forked_children_generate_and_finish():
    _buffer()  # the logger and its flusher exist before the fork
    for _ in range(2):
        pid = os.fork()
        if pid == 0:
            try:
                code = 0 if pyhalvex.read(_buffer()).dims == 1 else 2
            except BaseException:
                code = 3
            os._exit(code)
        assert _wait(pid) == 0
    assert pyhalvex.read(_buffer()).dims == 1


@pytest.mark.skipif(not hasattr(os, "fork"), reason="no fork() on this platform")
def test_forked_children_export_after_the_parent_exported(tmp_path):
    pyhalvex.export_tree(_buffer(), str(tmp_path / "parent.arrow"))  # the export library and its logger exist
    for index in range(2):
        target = tmp_path / f"child-{index}.arrow"
        pid = os.fork()
        if pid == 0:
            try:
                pyhalvex.export_tree(_buffer(), str(target))
                code = 0
            except BaseException:
                code = 3
            os._exit(code)
        assert _wait(pid) == 0
        assert target.read_bytes() == (tmp_path / "parent.arrow").read_bytes()

SCRIPT = """
import numpy as np, pyhalvex
pyhalvex.generate(np.arange(1.0, 50.0))
"""


def test_log_lines_name_sources_relative_to_the_project_and_exit_is_clean():
    run = subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    lines = [line for line in run.stdout.splitlines() if "[halvex-core]" in line]
    assert len(lines) == 6  # every line flushed before exit
    for line in lines:
        source = re.search(r"\] \[([^\]]+):(\d+)\] \[", line)
        assert source, line
        assert source.group(1).startswith("halvex-core/src/"), line
        assert not os.path.isabs(source.group(1)) and ".." not in source.group(1), line


def _dynamic_section(path):
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    paths = re.findall(r"\((?:RPATH|RUNPATH)\)\s+Library r(?:un)?path: \[([^\]]*)\]", dynamic)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]*)\]", dynamic)
    return [entry for joined in paths for entry in joined.split(":")], needed


@pytest.mark.skipif(not sys.platform.startswith("linux") or not shutil.which("readelf"), reason="ELF only")
def test_run_path_holds_only_origin_relative_entries():
    # The module needs no Arrow library; the export library beside it finds them loaded by pyarrow, or in the
    # pyarrow package beside its folder.
    module_paths, module_needed = _dynamic_section(pyhalvex.__file__)
    assert all(entry.startswith("$ORIGIN") for entry in module_paths), module_paths
    assert not [name for name in module_needed if name.startswith(("libarrow", "libparquet"))], module_needed
    library = os.path.join(os.path.dirname(pyhalvex.__file__), "pyhalvex.libs", "libhalvex_export.so")
    library_paths, library_needed = _dynamic_section(library)
    assert library_paths == ["$ORIGIN/../pyarrow"]
    so_version = pyarrow.cpp_build_info.so_version
    assert {f"libarrow.so.{so_version}", f"libparquet.so.{so_version}"} <= set(library_needed), library_needed


def test_non_ascii_file_names_are_written_and_read_as_given(tmp_path):
    buffer = _buffer()
    path = tmp_path / "histogramme-\u00e9t\u00e9-\u65e5\u672c.hlvx"
    pyhalvex.write(buffer, str(path))
    assert os.listdir(tmp_path) == [path.name]
    assert path.read_bytes() == buffer
    assert pyhalvex.read(str(path)).header.config == pyhalvex.read(buffer).header.config
