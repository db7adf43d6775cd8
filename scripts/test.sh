#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test (the unit tests also
# in one process, the X11 tests also under Xvfb); then the hostile
# programs on the AddressSanitizer build, which also checks the assertions
# (scripts/sanitize.sh --hostile), and the ThreadSanitizer build with its
# tests (scripts/tsan.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The tests and programs run in one fixed locale, whatever the machine's.
export LC_ALL=C.UTF-8
unset IXO_LOCALE
bash "$top/scripts/setup.sh"
# Includes run one way: down the layers and down the core's rooms.
bash "$top/scripts/check_layout.sh"
bash "$top/scripts/build.sh" "$top/build"
ctest --test-dir "$top/build" --output-on-failure -j "$(nproc)" -LE '^x11$'
# The X11 back-end's tests (label x11) on a virtual display of their own,
# whatever DISPLAY says, one at a time, as they share its pointer and focus:
# a few seconds.
xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir "$top/build" --output-on-failure -L '^x11$'
# The unit tests once more in one process: what the machine keeps between a
# release of its memory and a restart in the same process must not leak
# from one test into the next (ctest runs each test in a process of its own).
(cd "$top" && build/tests/unit_tests)
bash "$top/scripts/sanitize.sh" --hostile --classlib "$top/build/ixo.ixo"
bash "$top/scripts/tsan.sh"
