# Sourced by the other scripts: interpreter, tool path and build parallelism.
ROOT="${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
# The project's environment, made by setup.sh from python3; a PYTHON that is given is used as it is.
VENV="$ROOT/.venv"
if [ -z "${PYTHON:-}" ]; then
  PYTHON="$VENV/bin/python"
  if [ ! -x "$PYTHON" ]; then
    echo "no project environment at $VENV: run scripts/setup.sh first (or set PYTHON)" >&2
    return 1 2>/dev/null || exit 1
  fi
fi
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

# The environment of the oldest Python the package claims, made by setup.sh beside .venv/.
oldest_venv() {  # oldest_venv VERSION
  echo "$ROOT/.venv-py$1"
}

# Where the module is installed and how to reach it; nothing when it does not import.
halvex_where_installed() {
  local where
  where="$(cd / && "$PYTHON" -c 'import os, sys, pyhalvex; print(os.path.dirname(pyhalvex.__file__), "%d.%d" % sys.version_info[:2])' 2>/dev/null)" || return 0
  echo
  echo "== pyhalvex is installed in ${where% *} (Python ${where##* })"
  if [ "$PYTHON" = "$VENV/bin/python" ]; then
    echo "   use it with $VENV/bin/python, or after: source $VENV/bin/activate"
  else
    echo "   use it with $PYTHON_EXE"
  fi
}
