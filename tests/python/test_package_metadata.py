import pathlib
import re
from importlib import metadata

import pytest
from packaging.requirements import Requirement
from packaging.specifiers import SpecifierSet

PYPROJECT = pathlib.Path(__file__).resolve().parents[2] / "pyproject.toml"


def _project_table():
    try:
        import tomllib
    except ImportError:
        tomllib = pytest.importorskip("tomli")
    with open(PYPROJECT, "rb") as handle:
        return tomllib.load(handle)["project"]


def test_every_pinned_dependency_installs_under_the_oldest_claimed_python():
    project = _project_table()
    oldest = re.fullmatch(r">=\s*(\d+\.\d+)", project["requires-python"])
    assert oldest, project["requires-python"]
    pinned = [Requirement(spec) for spec in project["dependencies"] if "==" in spec]
    assert pinned
    for requirement in pinned:
        needs = metadata.metadata(requirement.name)["Requires-Python"]
        assert SpecifierSet(needs).contains(oldest.group(1)), (requirement.name, needs)
