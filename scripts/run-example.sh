#!/usr/bin/env bash
# Set-up, build and install the module, then run the example over generated data. With no PYTHON given, the
# module goes into the project's environment .venv/ (made by scripts/setup.sh).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh
source scripts/env.sh

echo "== pip install ."
CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$JOBS}" \
  "$PYTHON" -m pip install --quiet --disable-pip-version-check .

echo "== examples/quickstart.py"
"$PYTHON" examples/quickstart.py
halvex_where_installed
