#!/usr/bin/env bash
# Set-up, then every test: C++ tests (plain and with ASan/UBSan), the fuzz
# targets when fuzz/ has any (run only in CI), the Python tests against the module installed in the project's
# environment .venv/ (or the interpreter PYTHON names), the Python tests under the oldest interpreter the
# package claims when one is installed, and the quick start from a clean clone with the distribution's python3.
# Every stage runs even when an earlier one failed (unless it needs that one's
# build); the log ends with one summary of what ran, what passed and how long
# it took, and the script fails when any stage failed.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

STAGES=()   # "STATUS|name|seconds"
FAILED=0

summary() {
  echo
  echo "== Summary [${SECONDS}s]"
  local entry status name took
  for entry in "${STAGES[@]}"; do
    IFS='|' read -r status name took <<<"$entry"
    printf '  %-4s  %-52s %s\n' "$status" "$name" "$took"
  done
  if [ "$FAILED" -eq 0 ]; then echo "== all stages passed"; else echo "== $FAILED stage(s) FAILED"; fi
  local passed=0 skipped=0
  for entry in "${STAGES[@]}"; do
    case "$entry" in PASS\|*) passed=$((passed + 1)) ;; SKIP\|*) skipped=$((skipped + 1)) ;; esac
  done
  echo "stages: ${passed} passed, ${FAILED} failed, ${skipped} skipped"
  if declare -F halvex_where_installed >/dev/null; then halvex_where_installed; fi
}
trap summary EXIT

# stage NAME COMMAND...: runs the command, records PASS or FAIL with its time.
stage() {
  local name="$1"; shift
  echo
  echo "== ${name} [${SECONDS}s]"
  local start=$SECONDS rc
  # A plain statement: inside `if`, `||` or `&&` set -e would be ignored in the subshell.
  ( set -e; "$@" )
  rc=$?
  if [ "$rc" -eq 0 ]; then
    STAGES+=("PASS|${name}|$((SECONDS - start))s")
    return 0
  fi
  STAGES+=("FAIL|${name}|$((SECONDS - start))s")
  FAILED=$((FAILED + 1))
  return 1
}

skip() {  # skip NAME REASON
  echo
  echo "== $1: skipped ($2)"
  STAGES+=("SKIP|$1|$2")
}

setup() {
  bash scripts/setup.sh
}
if ! stage "set-up (scripts/setup.sh)" setup; then
  exit 1
fi
source scripts/env.sh

# One optimised build serves both the C++ tests and the installed module: pip builds in build/ with the
# tests switched on, using the interpreter's own packages (set-up installed the build requirements).
# Long option names only: the pip that Debian 12 bundles into its venvs (23.0) has no -C.
PIP_BUILD=(--quiet --disable-pip-version-check --no-build-isolation
  --config-settings build-dir=build --config-settings cmake.define.HALVEX_TESTS=ON)
build_and_install() {
  CMAKE_BUILD_PARALLEL_LEVEL="$JOBS" "$PYTHON" -m pip install "${PIP_BUILD[@]}" .
}

cpp_tests() {
  ctest --test-dir build --output-on-failure -j "$JOBS"
}

asan_tests() {
  # -O1 keeps the instrumented build about a third cheaper than -O2.
  halvex_configure build-asan -DHALVEX_TESTS=ON -DHALVEX_PYTHON=OFF -DHALVEX_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG"
  cmake --build build-asan -j "$JOBS"
  # LeakSanitizer cannot run everywhere (e.g. under ptrace); check before relying on it.
  local detect_leaks=1
  ASAN_OPTIONS=detect_leaks=1 build-asan/halvex-tests --gtest_list_tests >/dev/null 2>build-asan/lsan-probe.log || true
  if grep -q "LeakSanitizer has encountered a fatal error" build-asan/lsan-probe.log; then
    detect_leaks=0
    echo "LeakSanitizer does not work here; running with detect_leaks=0"
  fi
  ASAN_OPTIONS="detect_leaks=${detect_leaks}" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS"
}

fuzz_build() {
  halvex_configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DHALVEX_TESTS=OFF -DHALVEX_PYTHON=OFF -DHALVEX_FUZZ=ON
  cmake --build build-fuzz -j "$JOBS" --target halvex-fuzz
}

fuzz_run() {
  FUZZ_BUILD_DIR="$ROOT/build-fuzz" FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash scripts/fuzz.sh
}

python_tests() {
  if compgen -G "tests/python/test_*.py" >/dev/null || compgen -G "tests/python/**/test_*.py" >/dev/null; then
    "$PYTHON" -m pytest tests/python -q
  else
    echo "tests/python has no tests yet"
  fi
}

# The wheel of the build above (nothing is compiled again) in a new venv with its requirements from pip: it
# imports without loading Arrow, generates and exports.
wheel_in_fresh_venv() {
  rm -rf build/wheel build/fresh-venv
  CMAKE_BUILD_PARALLEL_LEVEL="$JOBS" "$PYTHON" -m pip wheel "${PIP_BUILD[@]}" --no-deps -w build/wheel .
  "$PYTHON" -m venv build/fresh-venv
  build/fresh-venv/bin/python -m pip install --quiet --disable-pip-version-check build/wheel/pyhalvex-*.whl
  (cd build/fresh-venv && env -u PYTHONPATH bin/python - <<'PY'
import os, sys
import numpy as np
import pyhalvex
assert sys.prefix in os.path.abspath(pyhalvex.__file__), pyhalvex.__file__
assert "pyarrow" not in sys.modules and "libarrow" not in open("/proc/self/maps").read()
buffer = pyhalvex.generate(np.arange(1.0, 50.0))
pyhalvex.export_tree(buffer, "bins.parquet", pyhalvex.PARQUET)
import pyarrow.parquet as pq
assert pq.read_table("bins.parquet").num_rows > 0
print("wheel in a fresh venv: imported, generated and exported")
PY
  )
}

# The quick start as a newcomer runs it: a clean clone of the committed tree, PATH cut to the distribution's
# folders, no PYTHON and no pyenv, so the scripts make the clone's .venv/ from the distribution's python3.
SYSTEM_PATH=/usr/sbin:/usr/bin:/sbin:/bin
distribution_python_refusal() {  # why the stage cannot run here; nothing when it can
  if ! git -C "$ROOT" rev-parse --verify -q HEAD >/dev/null 2>&1; then echo "not a git checkout"; return; fi
  local refusal
  refusal="$(bash scripts/distribution-python.sh)" || echo "$refusal"
}

quick_start_clean_clone() {
  local clone="$ROOT/build/quick-start"
  rm -rf "$clone"
  git clone --quiet "$ROOT" "$clone"
  echo "clone of $(git -C "$clone" rev-parse --short HEAD) in $clone"
  env -u PYTHON -u PYTHONPATH -u PYTHONHOME -u VIRTUAL_ENV -u PYENV_ROOT -u PYENV_VERSION -u PYENV_DIR \
    -u PYENV_HOOK_PATH -u PYENV_SHELL -u PYENV_VIRTUALENV_INIT PATH="$SYSTEM_PATH" bash "$clone/scripts/run-example.sh"
  "$clone/.venv/bin/python" -c 'import sys; assert sys.base_prefix == "/usr", sys.base_prefix'
}

# The oldest interpreter the package claims: the module once more for it in build/ (only the binding sources
# are compiled again), then the Python tests under it in its own environment.
oldest_build() {
  cmake -S "$ROOT" -B "$ROOT/build" -DHALVEX_EXTRA_PYTHON="$OLDEST_PYTHON" >/dev/null &&
    cmake --build build -j "$JOBS" --target pyhalvex-extra
}

oldest_tests() {
  PYTHONPATH="$ROOT/build/python${OLDEST_VERSION}" "$OLDEST_PYTHON" -m pytest tests/python -q
}

if stage "build and install the module with the C++ tests (build/)" build_and_install; then
  BUILT=1
  stage "C++ tests (build/)" cpp_tests
else
  BUILT=0
  skip "C++ tests (build/)" "no build"
fi
stage "C++ tests with ASan and UBSan (build-asan/)" asan_tests
if compgen -G "fuzz/fuzz_*.cpp" >/dev/null; then
  if stage "fuzz targets build (build-fuzz/)" fuzz_build; then
    if [ "${CI:-}" = "true" ] && [ -f scripts/fuzz.sh ]; then
      stage "fuzz run (${FUZZ_SECONDS:-60}s)" fuzz_run
    else
      skip "fuzz run" "CI only"
    fi
  else
    skip "fuzz run" "no fuzz build"
  fi
else
  skip "fuzz targets" "fuzz/ has no targets"
fi
if [ "$BUILT" -eq 1 ]; then
  stage "Python tests (pytest)" python_tests
  stage "wheel in a fresh venv (build/fresh-venv/)" wheel_in_fresh_venv
else
  skip "Python tests (pytest)" "module not installed"
  skip "wheel in a fresh venv (build/fresh-venv/)" "no build"
fi

OLDEST="the oldest claimed Python"
if ! OLDEST_BASE="$(bash scripts/oldest-python.sh)"; then
  skip "Python tests under ${OLDEST}" "$OLDEST_BASE"
elif [ "$BUILT" -eq 0 ]; then
  skip "Python tests under ${OLDEST}" "no build"
else
  OLDEST_VERSION="$("$OLDEST_BASE" -c 'import sys; print("%d.%d" % sys.version_info[:2])')"
  OLDEST="Python ${OLDEST_VERSION}"
  OLDEST_PYTHON="$(oldest_venv "$OLDEST_VERSION")/bin/python"
  if [ ! -x "$OLDEST_PYTHON" ]; then
    skip "Python tests under ${OLDEST}" "set-up made no environment for $OLDEST_BASE"
  elif stage "module for ${OLDEST} (build/python${OLDEST_VERSION}/)" oldest_build; then
    stage "Python tests under ${OLDEST} (pytest)" oldest_tests
  else
    skip "Python tests under ${OLDEST} (pytest)" "no module for it"
  fi
fi

QUICK_START="quick start from a clean clone with the distribution's python3"
if REFUSAL="$(distribution_python_refusal)" && [ -n "$REFUSAL" ]; then
  skip "$QUICK_START" "$REFUSAL"
else
  stage "$QUICK_START (build/quick-start/)" quick_start_clean_clone
fi

[ "$FAILED" -eq 0 ]
