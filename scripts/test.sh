#!/usr/bin/env bash
# Set-up, then every test: C++ tests (plain and with ASan/UBSan), the fuzz
# targets when fuzz/ has any, and the Python tests against the installed module.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh
source scripts/env.sh

echo "== C++ tests (build/) [${SECONDS}s]"
halvex_configure build -DHALVEX_TESTS=ON -DHALVEX_PYTHON=OFF
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure

echo "== C++ tests with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) [${SECONDS}s]"
# -O1 keeps the instrumented build about a third cheaper than -O2.
halvex_configure build-asan -DHALVEX_TESTS=ON -DHALVEX_PYTHON=OFF -DHALVEX_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG"
cmake --build build-asan -j "$JOBS"
# LeakSanitizer cannot run everywhere (e.g. under ptrace); check before relying on it.
ASAN_OPTIONS=detect_leaks=1 build-asan/halvex-tests --gtest_list_tests >/dev/null 2>build-asan/lsan-probe.log || true
if grep -q "LeakSanitizer has encountered a fatal error" build-asan/lsan-probe.log; then
  detect_leaks=0
  echo "LeakSanitizer does not work here; running with detect_leaks=0"
else
  detect_leaks=1
fi
ASAN_OPTIONS="detect_leaks=${detect_leaks}" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure

if compgen -G "fuzz/fuzz_*.cpp" >/dev/null; then
  echo "== fuzz targets (build-fuzz/) [${SECONDS}s]"
  halvex_configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DHALVEX_TESTS=OFF -DHALVEX_PYTHON=OFF -DHALVEX_FUZZ=ON
  cmake --build build-fuzz -j "$JOBS" --target halvex-fuzz
  if [ "${CI:-}" = "true" ] && [ -f scripts/fuzz.sh ]; then
    FUZZ_BUILD_DIR="$ROOT/build-fuzz" FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash scripts/fuzz.sh
  fi
fi

echo "== Python tests [${SECONDS}s]"
"$PYTHON" -m pip install --quiet --disable-pip-version-check .
if compgen -G "tests/python/test_*.py" >/dev/null || compgen -G "tests/python/**/test_*.py" >/dev/null; then
  "$PYTHON" -m pytest tests/python -q
else
  echo "tests/python has no tests yet"
fi
