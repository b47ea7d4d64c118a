# Sourced by the other scripts: interpreter, tool path and build parallelism.
ROOT="${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
PYTHON="${PYTHON:-python3}"
PYTHON_EXE="$("$PYTHON" -c 'import sys; print(sys.executable)')"
# cmake and ninja from pip live beside the interpreter.
PATH="$("$PYTHON" -c 'import sysconfig; print(sysconfig.get_path("scripts"))'):$PATH"
export PATH
# One compile job per core, at most one per 2 GiB of memory (instrumented builds are big).
if [ -z "${JOBS:-}" ]; then
  JOBS="$(nproc)"
  mem_jobs=$(($(awk '/^MemTotal:/ {print $2}' /proc/meminfo) / (2 * 1024 * 1024)))
  if [ "$mem_jobs" -lt 1 ]; then mem_jobs=1; fi
  if [ "$mem_jobs" -lt "$JOBS" ]; then JOBS="$mem_jobs"; fi
fi

halvex_configure() {  # halvex_configure BUILD_DIR [cmake args...]
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPython_EXECUTABLE="$PYTHON_EXE" "$@"
}
