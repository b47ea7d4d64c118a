#!/usr/bin/env bash
# Prints the path of the distribution's python3 (the one in the system folders, externally managed, as on a
# fresh Debian machine), or, with exit status 1, why there is none.
set -uo pipefail

SYSTEM_PATH=/usr/sbin:/usr/bin:/sbin:/bin
if ! python="$(PATH="$SYSTEM_PATH" command -v python3)"; then
  echo "no python3 in $SYSTEM_PATH"
  exit 1
fi
if ! "$python" -c 'import os, sys, sysconfig
sys.exit(not os.path.isfile(os.path.join(sysconfig.get_path("stdlib"), "EXTERNALLY-MANAGED")))'; then
  echo "the python3 in $SYSTEM_PATH is not externally managed"
  exit 1
fi
echo "$python"
