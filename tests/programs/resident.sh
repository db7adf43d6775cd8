#!/bin/sh
# The resident machine across processes: "ixow -" with nothing resident
# ends at once; "ixow --" stays resident; a second "ixow --" finds it and
# ends at once while the first goes on; "ixow -" finds it and asks it to
# quit, and the first then ends with 0 and leaves nothing in the desktop
# folder. With "planted", no folder is set and another user holds the
# shared folder's name first: the machines meet in the private folder in
# the home instead.
#   resident.sh IXOW [planted]   (or the console build, IXO, which behaves the same)
set -u
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -x "$1" ]; then
  echo "usage: resident.sh IXOW [planted]" >&2
  exit 2
fi
ixow=$1
work=$(mktemp -d)
first=""
trap '[ -n "$first" ] && kill "$first" 2>/dev/null; rm -rf "$work"' EXIT
IXO_HEADLESS=1
export IXO_HEADLESS
if [ "${2:-}" = planted ]; then
  unset IXO_DESKTOP XDG_RUNTIME_DIR
  TMPDIR=$work/tmp
  HOME=$work/home
  export TMPDIR HOME
  mkdir -p "$TMPDIR" "$HOME"
  shared=$TMPDIR/ixo-desktop-$(id -u)
  mkdir -m 700 "$shared"
  # Only the superuser can give the folder to another user; anyone else
  # plants a link to one.
  if ! chown 65534 "$shared" 2>/dev/null; then
    rmdir "$shared"
    ln -s /tmp "$shared"
  fi
  folder=$HOME/.ixo-desktop-$(hostname)
else
  folder=$work/desktop
  IXO_DESKTOP=$folder
  export IXO_DESKTOP
fi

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

published() { ls "$folder" 2>/dev/null | grep -q '^w'; }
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
