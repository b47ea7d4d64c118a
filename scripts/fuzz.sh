#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan, UBSan) and runs each on a fresh seed corpus, the seconds
# split between them.
#
#   scripts/fuzz.sh [seconds]        # default 60 (or $FUZZ_SECONDS); build dir $FUZZ_BUILD_DIR or build-fuzz/
#
# Fails when the build fails or a fuzzer finds a crash, leak, timeout or sanitizer report; the reproducer is
# left in <build>/fuzz/artifacts/<target>- (replay: <build>/fuzz/<target> <file>).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
source scripts/env.sh

SECONDS_TO_RUN="${1:-${FUZZ_SECONDS:-60}}"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
BUILD_REL="$(realpath --relative-to="$ROOT" "$BUILD")"
OUT="$BUILD/fuzz"

TARGETS=(fuzz_reader fuzz_merge fuzz_listing)
echo "== building ${TARGETS[*]} in $BUILD"
halvex_configure "$BUILD_REL" -DCMAKE_CXX_COMPILER=clang++ -DHALVEX_TESTS=OFF -DHALVEX_PYTHON=OFF -DHALVEX_FUZZ=ON
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"

# The seed writer is compiled like the fuzz target and linked from the same component objects, without libFuzzer.
echo "== building make_seeds"
compile="$("$PYTHON" - "$BUILD/compile_commands.json" <<'PY'
import json, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("fuzz/fuzz_reader.cpp"):
        print(entry["command"])
        break
PY
)"
[ -n "$compile" ] || { echo "no compile command for fuzz/fuzz_reader.cpp" >&2; exit 1; }
compile="${compile/ -o */}"  # drop "-o <object> -c <source>"
objects=()
for component in halvex-core-internal halvex-core halvex-spdlog; do
  while IFS= read -r o; do objects+=("$o"); done < <(find "$BUILD/CMakeFiles/$component.dir" -name '*.o' | sort)
done
mkdir -p "$OUT"
$compile -I"$ROOT/fuzz" -I"$ROOT/tests/cpp" -c "$ROOT/fuzz/make_seeds.cpp" -o "$OUT/make_seeds.o"
clang++ -fsanitize=address,undefined "$OUT/make_seeds.o" "${objects[@]}" -pthread -o "$OUT/make_seeds"

# Every target reads its inputs as fuzz/FuzzBuffers.h says, so they share one seed corpus.
SEEDS="$OUT/seeds"
rm -rf "$SEEDS"
mkdir -p "$SEEDS" "$OUT/artifacts"
ASAN_OPTIONS=detect_leaks=0 "$OUT/make_seeds" "$SEEDS"

# LeakSanitizer cannot run everywhere (e.g. under ptrace); leave it on only where it works.
leaks=1
if ! ASAN_OPTIONS=detect_leaks=1 "$OUT/fuzz_reader" -runs=0 "$SEEDS" >"$OUT/lsan-probe.log" 2>&1 &&
  grep -q "LeakSanitizer has encountered a fatal error" "$OUT/lsan-probe.log"; then
  leaks=0
  echo "LeakSanitizer does not work here; fuzzing with -detect_leaks=0"
fi
PER_TARGET=$(( SECONDS_TO_RUN / ${#TARGETS[@]} ))
[ "$PER_TARGET" -ge 1 ] || PER_TARGET=1
for target in "${TARGETS[@]}"; do
  corpus="$OUT/corpus-${target#fuzz_}"
  mkdir -p "$corpus"
  echo "== fuzzing $target for ${PER_TARGET}s"
  # New inputs go into the first directory; the seeds are read only.
  "$OUT/$target" -max_total_time="$PER_TARGET" -timeout=10 -rss_limit_mb=2048 -detect_leaks="$leaks" \
    -artifact_prefix="$OUT/artifacts/$target-" -print_final_stats=1 "$corpus" "$SEEDS"
done
echo "== no crash in ${SECONDS_TO_RUN}s"
