#!/usr/bin/env bash
# Set-up, build and install the module, then run the example over generated data.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh
source scripts/env.sh

echo "== pip install ."
"$PYTHON" -m pip install --quiet --disable-pip-version-check .

if [ -f examples/quickstart.py ]; then
  echo "== examples/quickstart.py"
  "$PYTHON" examples/quickstart.py
else
  # No example yet: smoke-run the C++ tests instead.
  echo "== examples/quickstart.py not there yet: C++ smoke run"
  halvex_configure build -DHALVEX_TESTS=ON -DHALVEX_PYTHON=OFF
  cmake --build build -j "$JOBS" --target halvex-tests
  build/halvex-tests --gtest_brief=1
fi
