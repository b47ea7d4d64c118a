#!/usr/bin/env bash
# Installs what building and testing pyhalvex needs on a Debian machine: the apt packages, then the pip
# packages in the project's environment .venv/, made from python3 (a distribution's python3 refuses pip
# installs), or in the interpreter PYTHON names. The oldest Python the package claims, where there is one,
# gets an environment of its own (.venv-py3.X/).
# Idempotent: on a prepared machine it only checks and returns.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The venv module, the Python headers and a C++ compiler, which a bare Debian lacks; the libraries; clang for
# the fuzz targets.
APT_PACKAGES=(python3-venv python3-dev g++ libspdlog-dev libfmt-dev libboost-dev libgtest-dev clang libclang-rt-14-dev)
PIP_PACKAGES=("pyarrow==20.0.*" "pybind11>=3,<4" numpy pytest scikit-build-core cmake ninja)

missing_apt=()
for pkg in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing_apt+=("$pkg")
  fi
done
if ((${#missing_apt[@]})); then
  echo "setup: installing ${missing_apt[*]}"
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing_apt[@]}"
fi

# The scripts use only options that pip 23.0 knows (the pip Debian 12 bundles into its venvs); an older pip
# is brought to that floor first.
PIP_FLOOR=23.0

# install_unmet PYTHON SPEC...: pip installs the requirements its environment does not meet.
install_unmet() {
  local python="$1" missing
  shift
  missing=$("$python" - "$@" <<'PY'
import sys
from importlib import metadata
try:
    from packaging.requirements import Requirement
except ImportError:
    try:
        from pip._vendor.packaging.requirements import Requirement
    except ImportError:
        Requirement = None
for spec in sys.argv[1:]:
    if Requirement is None:
        print(spec)
        continue
    req = Requirement(spec)
    try:
        version = metadata.version(req.name)
    except metadata.PackageNotFoundError:
        print(spec)
        continue
    if not req.specifier.contains(version, prereleases=True):
        print(spec)
PY
)
  if [ -n "$missing" ]; then
    local missing_list
    mapfile -t missing_list <<<"$missing"
    echo "setup: pip installing ${missing_list[*]} for $python"
    "$python" -m pip install --quiet --disable-pip-version-check "${missing_list[@]}"
  fi
}

# pip_install_missing PYTHON: pip itself to the floor, then the requirements its environment does not meet.
pip_install_missing() {
  install_unmet "$1" "pip>=$PIP_FLOOR"
  install_unmet "$1" "${PIP_PACKAGES[@]}"
  # The wheel ships libarrow.so.2000 etc.; the plain names are needed to link.
  "$1" -c "import pyarrow; pyarrow.create_library_symlinks()"
}

# make_venv DIR BASE: a virtual environment with pip at DIR from the interpreter BASE, kept when it works.
make_venv() {
  local dir="$1" base="$2"
  if [ -x "$dir/bin/python" ] && "$dir/bin/python" -m pip --version >/dev/null 2>&1; then return 0; fi
  echo "setup: making the environment $dir from $base"
  rm -rf "$dir"
  "$base" -m venv "$dir"
}

if [ -z "${PYTHON:-}" ]; then make_venv "$ROOT/.venv" python3; fi
source "$ROOT/scripts/env.sh"  # PYTHON, and the names of the environments
pip_install_missing "$PYTHON"

# The oldest interpreter the package claims gets its own environment, module build and test run.
if oldest="$(bash "$ROOT/scripts/oldest-python.sh")"; then
  oldest_env="$(oldest_venv "$("$oldest" -c 'import sys; print("%d.%d" % sys.version_info[:2])')")"
  if make_venv "$oldest_env" "$oldest"; then
    pip_install_missing "$oldest_env/bin/python"
  else
    rm -rf "$oldest_env"
    echo "setup: no environment for $oldest; its test run will be skipped"
  fi
else
  echo "setup: $oldest; its test run will be skipped"
fi

# pyenv only sees newly installed console scripts (cmake, ninja) after a rehash.
if command -v pyenv >/dev/null 2>&1; then pyenv rehash 2>/dev/null || true; fi
