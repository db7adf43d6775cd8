#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the console deliverable; prints
# its exit code.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" "$top/build"
set +e
"$top/build/ixo" "$@"
code=$?
echo "ixo exited with code $code"
exit $code
