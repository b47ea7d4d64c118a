#!/usr/bin/env bash
# Prints the path of an interpreter of the oldest Python version that pyproject.toml's requires-python claims
# (python3.X on PATH, else pyenv's newest 3.X), or, with exit status 1, why there is none.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version="$(sed -n 's/^requires-python *= *">= *\([0-9]*\.[0-9]*\)".*/\1/p' "$ROOT/pyproject.toml")"
if [ -z "$version" ]; then
  echo "requires-python in pyproject.toml is not of the form \">=3.X\""
  exit 1
fi

candidates=()
if command -v "python${version}" >/dev/null 2>&1; then candidates+=("$(command -v "python${version}")"); fi
if command -v pyenv >/dev/null 2>&1; then
  pyenv_root="$(pyenv root)"
  while IFS= read -r dir; do
    candidates+=("${dir}/bin/python${version}")
  done < <(ls -d "${pyenv_root}/versions/${version}".* 2>/dev/null | sort -V -r)
fi

# A pyenv shim on PATH exists for every installed version but runs only when that version is selected.
for candidate in "${candidates[@]}"; do
  if [ -x "$candidate" ] &&
     found="$("$candidate" -c "import sys; assert '%d.%d' % sys.version_info[:2] == '${version}'; print(sys.executable)" 2>/dev/null)"; then
    echo "$found"
    exit 0
  fi
done
echo "no Python ${version} interpreter (python${version} on PATH or under pyenv)"
exit 1
