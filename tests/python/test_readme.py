"""The README's Python blocks run as written, in order, in one namespace, and say what they print."""

import ast
import contextlib
import io
import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
README = ROOT / "README.md"

# Statements whose trailing comment is their output ("..." stands for any text, a closing "(...)" explains).
COMMENTED_OUTPUT = [
    "print(reader.header)",
    "print(reader.header.nan_count, reader.header.pos_inf_count)",
    "print(hx.read(precise).dims, hx.read(fast).bit_length)",
]


def python_blocks():
    """(first line number, source) of every ```python block of the README."""
    lines = README.read_text(encoding="utf-8").splitlines()
    blocks, start = [], None
    for number, line in enumerate(lines, 1):
        if start is None and line.strip() == "```python":
            start = number + 1
        elif start is not None and line.strip() == "```":
            blocks.append((start, "\n".join(lines[start - 1:number - 1]) + "\n"))
            start = None
    return blocks


def run_statements(namespace):
    """Runs every top-level statement of the README in order; yields (source line, stdout) of each."""
    for first_line, source in python_blocks():
        tree = ast.parse(source, filename=str(README))
        ast.increment_lineno(tree, first_line - 1)
        lines = source.splitlines()
        for statement in tree.body:
            code = compile(ast.Module(body=[statement], type_ignores=[]), str(README), "exec")
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                exec(code, namespace)
            yield lines[statement.lineno - first_line], out.getvalue()


def expected_output(line):
    code, _, comment = line.partition("#")
    comment = re.sub(r"\s*\([^)]*\)$", "", comment.strip())
    return code.strip(), ".*".join(re.escape(part) for part in comment.split("...")) + "\n"


@pytest.fixture(scope="module")
def readme_dir(tmp_path_factory):
    return tmp_path_factory.mktemp("readme")


@pytest.fixture(scope="module")
def readme_run(readme_dir):
    with pytest.MonkeyPatch.context() as patch:
        patch.chdir(readme_dir)
        return list(run_statements({"__name__": "__readme__"}))


def test_every_python_block_runs_in_order_in_a_fresh_directory(readme_run, readme_dir):
    assert len(readme_run) > len(python_blocks())
    assert sorted(path.name for path in readme_dir.iterdir()) == [
        "both.hlvx", "latency.csv", "latency.hlvx", "latency.parquet", "requests.3DxPc.hlvx"]


def test_commented_outputs_are_what_the_statements_print(readme_run):
    seen = {}
    for line, output in readme_run:
        code, pattern = expected_output(line)
        if code in COMMENTED_OUTPUT:
            seen[code] = (pattern, output)
    assert sorted(seen) == sorted(COMMENTED_OUTPUT)
    for code, (pattern, output) in seen.items():
        assert re.fullmatch(pattern, output), (code, output)


def test_readme_says_when_test_sh_runs_the_fuzz_targets():
    script = (ROOT / "scripts" / "test.sh").read_text(encoding="utf-8")
    ci_only = re.search(r'if \[ "\$\{CI:-\}" = "true" \][^\n]*\n\s*stage "fuzz run', script)
    assert ci_only, "test.sh no longer runs the fuzz targets in CI only: say when it does in the README"
    assert "built but not run" in README.read_text(encoding="utf-8")
