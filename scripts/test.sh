#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test (the unit tests also
# in one process); then the hostile
# programs on the AddressSanitizer build (scripts/sanitize.sh --hostile)
# and the ThreadSanitizer build with its tests (scripts/tsan.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The tests and programs run in one fixed locale, whatever the machine's.
export LC_ALL=C.UTF-8
unset IXO_LOCALE
# The builds keep line tables only (-g1): the same code and reports with
# files and lines, for a third less compile time than full debug info.
flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" "$top/build" "${flags[@]}"
ctest --test-dir "$top/build" --output-on-failure -j "$(nproc)"
# The unit tests once more in one process: what the machine keeps between a
# release of its memory and a restart in the same process must not leak
# from one test into the next (ctest runs each test in a process of its own).
(cd "$top" && build/tests/unit_tests)
bash "$top/scripts/sanitize.sh" --hostile --classlib "$top/build/ixo.ixo" "${flags[@]}"
bash "$top/scripts/tsan.sh" "${flags[@]}"
