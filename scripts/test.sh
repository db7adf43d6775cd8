#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test; then the
# ThreadSanitizer build and its tests (scripts/tsan.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The tests and programs run in one fixed locale, whatever the machine's.
export LC_ALL=C.UTF-8
unset IXO_LOCALE
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" "$top/build"
ctest --test-dir "$top/build" --output-on-failure -j "$(nproc)"
bash "$top/scripts/tsan.sh"
