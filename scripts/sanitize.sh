#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the tests there.
#
#   scripts/sanitize.sh [--hostile [--classlib CONTAINER]] [CMake arguments...]
#
# --hostile builds only what the hostile programs need (the ixo program
# and its library, the class library, the hostile classes) and runs just
# them (ctest label "hostile"), as CI does. --classlib takes the class
# library container (ixo.ixo) of another build instead of making it: the
# library does not depend on the compiler's flags.
set -euo pipefail
# Parallel jobs of the build and the tests (default: the processor count).
jobs=${IXO_JOBS:-$(nproc)}
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-asan"
hostile=0
classlib=""
if [ "${1:-}" = "--hostile" ]; then
  hostile=1
  shift
  if [ "${1:-}" = "--classlib" ]; then
    classlib=$2
    shift 2
  fi
fi
bash "$top/scripts/setup.sh"
# The build checks the assertions too: RelWithDebInfo's optimisation without
# NDEBUG, with line tables only (-g1), which give the reports their files
# and lines.
cmake -S "$top" -B "$dir" -G Ninja -DIXO_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1" "$@" >/dev/null
# The tests and programs run in one fixed locale, whatever the machine's.
export LC_ALL=C.UTF-8
unset IXO_LOCALE
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ "$hostile" = 1 ]; then
  if [ -n "$classlib" ]; then
    ninja -C "$dir" -j "$jobs" ixo hostile
    cp "$classlib" "$dir/ixo.ixo"
  else
    ninja -C "$dir" -j "$jobs" ixo classlib hostile
  fi
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L '^hostile$'
  exit
fi
ninja -C "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
