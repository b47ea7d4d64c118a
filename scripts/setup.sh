#!/usr/bin/env bash
# Installs what building and testing pyhalvex needs on a Debian machine.
# Idempotent: on a prepared machine it only checks and returns.
set -euo pipefail

PYTHON="${PYTHON:-python3}"

APT_PACKAGES=(libspdlog-dev libfmt-dev libboost-dev libgtest-dev clang libclang-rt-14-dev)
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

# pip_install_missing PYTHON: installs the requirements its environment does not meet.
pip_install_missing() {
  local python="$1" missing
  missing=$("$python" - "${PIP_PACKAGES[@]}" <<'PY'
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
  # The wheel ships libarrow.so.2000 etc.; the plain names are needed to link.
  "$python" -c "import pyarrow; pyarrow.create_library_symlinks()"
}

pip_install_missing "$PYTHON"
# The oldest interpreter the package claims gets its own module build and test run.
if oldest="$(bash "$(dirname "${BASH_SOURCE[0]}")/oldest-python.sh")"; then
  pip_install_missing "$oldest"
else
  echo "setup: $oldest; its test run will be skipped"
fi

# pyenv only sees newly installed console scripts (cmake, ninja) after a rehash.
if command -v pyenv >/dev/null 2>&1; then pyenv rehash 2>/dev/null || true; fi
