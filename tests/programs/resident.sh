#!/bin/sh
# The resident machine across processes: "ixow -" with nothing resident
# ends at once; "ixow --" stays resident; a second "ixow --" finds it and
# ends at once while the first goes on; "ixow -" finds it and asks it to
# quit, and the first then ends with 0 and leaves nothing in the desktop
# folder.
#   resident.sh IXOW
set -u
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: resident.sh IXOW" >&2
  exit 2
fi
ixow=$1
work=$(mktemp -d)
first=""
trap '[ -n "$first" ] && kill "$first" 2>/dev/null; rm -rf "$work"' EXIT
IXO_DESKTOP=$work/desktop
IXO_HEADLESS=1
export IXO_DESKTOP IXO_HEADLESS

fail() {
  echo "resident: $*"
  exit 1
}

# Waits (at most 20 s) until the command succeeds.
wait_until() {
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || return 1
    sleep 0.1
  done
}

published() { ls "$IXO_DESKTOP" 2>/dev/null | grep -q '^w'; }
ended() { ! kill -0 "$first" 2>/dev/null; }

timeout 20 "$ixow" - || fail "unloading with nothing resident: status $?"
published && fail "unloading published a window"

"$ixow" -- &
first=$!
wait_until published || fail "the resident machine published no window"
timeout 20 "$ixow" -- || fail "a second resident start: status $?"
ended && fail "the resident machine ended after a second start"
timeout 20 "$ixow" - || fail "unloading: status $?"
wait_until ended || fail "the resident machine did not quit"
wait "$first"
code=$?
first=""
[ "$code" -eq 0 ] || fail "the resident machine ended with status $code"
published && fail "the resident machine left its socket"
exit 0
