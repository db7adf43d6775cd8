#!/usr/bin/env bash
# Decodes an image file (PNG, BMP or JPEG) through the bundled class
# library's decoders, run by the windowed machine headless, and writes its
# pixels as a binary PPM and, when a second file is given, its alpha as a
# binary PGM. Exits non-zero with the decoder's message when the file is
# rejected.
#
#   scripts/decode-image.sh IMAGE OUT.ppm [OUT.pgm]
#
# Uses the build in build/ (or $IXO_BUILD).
set -euo pipefail
if [ $# -ne 2 ] && [ $# -ne 3 ]; then
  echo "usage: scripts/decode-image.sh IMAGE OUT.ppm [OUT.pgm]" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=${IXO_BUILD:-$top/build}
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
args=()
for file in "$@"; do args+=("$(absolute "$file")"); done
# The machine runs in a directory of its own, so that nothing in the
# current directory is taken for a class or a container.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
IXO_HEADLESS=1 IXO_REGISTRY="$work/registry.db" "$build/ixow" -cp "$build/bundled-programs" WindowDecodeImage "${args[@]}"
