#!/bin/sh
# Runs the windowed build's sample application (ixow without arguments,
# headless) with IXO_SCREENSHOT set, so that the window's client area is
# written as a binary PPM after its first paint and the run ends with 0,
# then compares pixels of the picture with a list of "x y rrggbb" lines.
#   check_scene.sh IXOW PIXELS
# Exit status: 0 when the run ended with 0 and every pixel matches, 1
# otherwise, 2 on bad arguments. IXO_PROGRAM_TIMEOUT (seconds, default 60)
# bounds the run.
set -u
if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -f "$2" ]; then
  echo "usage: check_scene.sh IXOW PIXELS" >&2
  exit 2
fi
ixow=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && IXO_HEADLESS=1 IXO_SCREENSHOT="$work/scene.ppm" exec timeout -k 5 "${IXO_PROGRAM_TIMEOUT:-60}" \
  "$ixow" >"$work/stdout" 2>"$work/stderr")
code=$?
if [ "$code" -ne 0 ] || [ ! -s "$work/scene.ppm" ]; then
  echo "sample scene: exit code $code, picture $( [ -s "$work/scene.ppm" ] && echo written || echo missing)"
  head -n 20 "$work/stderr"
  exit 1
fi
# The header: "P6", the width and height, the largest value 255, each on a
# line of its own.
magic=$(sed -n 1p "$work/scene.ppm")
size=$(sed -n 2p "$work/scene.ppm")
width=${size% *}
header=$(head -n 3 "$work/scene.ppm" | wc -c)
if [ "$magic" != "P6" ]; then
  echo "sample scene: not a binary PPM ($magic)"
  exit 1
fi
status=0
while read -r x y expected; do
  case "$x" in '#'*|'') continue ;; esac
  offset=$((header + (y * width + x) * 3))
  actual=$(od -An -tx1 -j "$offset" -N 3 "$work/scene.ppm" | tr -d ' \n')
  if [ "$actual" != "$expected" ]; then
    echo "sample scene: pixel ($x, $y) is $actual, expected $expected"
    status=1
  fi
done <"$2"
exit "$status"
