#!/usr/bin/env bash
# The decoders against the corpora (tests/fixtures/corpora), through the
# class library as programs use them: one run of the WindowDecodeImage
# program decodes every file, the oracle (image_reference, over libpng and
# libjpeg) decodes the references, and the pixels must match:
# - PngSuite: every file not starting with x decodes, to libpng's pixels
#   and alpha (low-depth grey by the decoders' rule); the x files are
#   rejected; a few decode again into pictures and on the calling thread,
#   and transparent ones are drawn as pictures over grey;
# - bmpsuite: the good files of the forms the decoder takes match their
#   reference renderings; every other file is decoded or refused, never
#   crashing the run;
# - JPEG: the test images match libjpeg; the 12-bit one is refused;
# - decodes on the calling thread and on workers run together.
#   decode_corpora.sh BUILD SOURCE ORACLE
set -euo pipefail
build=$1
corpora=$2/tests/fixtures/corpora
oracle=$3
work=$(mktemp -d)
trap "rm -rf $work" EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

decode_list=$work/decode.list
reference_list=$work/reference.list
# want MODE IMAGE NAME ORACLE-KIND REFERENCE-IMAGE: decoded, compared with
# the reference (ORACLE-KIND "-": only decoded; "reject": refused).
expectations=$work/expectations
want() {
  echo "$1 $2 $work/$3.ppm $work/$3.pgm" >>"$decode_list"
  echo "$3 $4" >>"$expectations"
  if [ "$4" != "-" ] && [ "$4" != "reject" ]; then
    echo "$4 $5 $work/$3.ref.ppm $work/$3.ref.pgm" >>"$reference_list"
  fi
}

for file in "$corpora"/pngsuite/*.png; do
  name=$(basename "$file" .png)
  case $name in
    x*) want async "$file" "png-$name" reject ;;
    *) want async "$file" "png-$name" png "$file" ;;
  esac
done
for name in basn0g16 basi3p02 tbrn2c08 tp1n3p08 tbbn3p08 basn6a08; do
  want sync "$corpora/pngsuite/$name.png" "sync-$name" png "$corpora/pngsuite/$name.png"
done
for name in basn2c08 basn3p04 tbbn3p08; do
  want picture "$corpora/pngsuite/$name.png" "picture-$name" -
done
# Transparent pictures (palettes without black) drawn over grey leave the
# grey where they are hidden; the program checks the pixels.
for name in tbgn3p08 tp1n3p08; do
  want grey "$corpora/pngsuite/$name.png" "grey-$name" -
done
for mode in grey-mask grey-key; do
  want "$mode" "$corpora/pngsuite/basn3p04.png" "$mode-basn3p04" -
done
# (The renderings of the 8-bit palette files have 42 where their palettes
# say 43, so those are only decoded, with the other files below.)
for name in pal1 pal1bg pal4 rgb24; do
  want sync "$corpora/bmpsuite/g/$name.bmp" "bmp-$name" png "$corpora/bmpsuite/html/$name.png"
done
for file in "$corpora"/bmpsuite/[gqb]/*.bmp; do
  want sync "$file" "any-$(basename "$(dirname "$file")")-$(basename "$file" .bmp)" -
done
for name in testorig testimgint testimgari; do
  want async "$corpora/jpeg/$name.jpg" "jpeg-$name" jpeg "$corpora/jpeg/$name.jpg"
done
want async "$corpora/jpeg/monkey12.jpg" jpeg-monkey12 reject

"$oracle" <"$reference_list" || fail "the oracle could not decode a reference"
# The run reports the files it rejects and answers 1 for them; anything
# else (a crash, a time-out) fails here.
status=0
(cd "$work" && IXO_HEADLESS=1 IXO_REGISTRY="$work/registry.db" timeout -k 5 120 "$build/ixow" \
  -cp "$build/bundled-programs" WindowDecodeImage -list "$decode_list" 2>"$work/rejected") || status=$?
[ "$status" -le 1 ] || fail "the decoding run ended with status $status"

while read -r name kind; do
  case $kind in
    reject)
      [ ! -e "$work/$name.ppm" ] || fail "$name was not rejected"
      grep -q "$name" "$decode_list" ;;
    -)
      case $name in
        picture-* | grey-*) [ -s "$work/$name.ppm" ] || fail "$name was not decoded or not drawn right" ;;
      esac ;;
    *)
      if [ ! -e "$work/$name.ppm" ]; then
        fail "$name was not decoded: $(grep -F "/${name#*-}." "$work/rejected" || true)"
        continue
      fi
      cmp -s "$work/$name.ppm" "$work/$name.ref.ppm" || fail "$name: pixels differ from the reference"
      if [ "$kind" = png ] && [ "${name#bmp-}" = "$name" ]; then
        cmp -s "$work/$name.pgm" "$work/$name.ref.pgm" || fail "$name: alpha differs from the reference"
      fi ;;
  esac
done <"$expectations"

together=$(cd "$work" && IXO_HEADLESS=1 IXO_REGISTRY="$work/registry.db" timeout -k 5 120 "$build/ixow" \
  -cp "$build/bundled-programs" WindowDecodeImage -together "$corpora/jpeg/testorig.jpg" 4 6) || true
[ "$together" = "24 of 24 decodes succeeded" ] || fail "decodes together: $together"

echo "$(wc -l <"$expectations") files, $failures failures"
[ "$failures" -eq 0 ]
