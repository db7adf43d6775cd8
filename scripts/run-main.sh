#!/usr/bin/env bash
# Sets up a fresh machine, builds the two programs and the class library
# (not the tests: scripts/test.sh builds those), and runs the console
# deliverable; prints its exit code.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" "$top/build" ixo ixow classlib
set +e
"$top/build/ixo" "$@"
code=$?
echo "ixo exited with code $code"
exit $code
