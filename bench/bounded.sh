#!/usr/bin/env bash
# Times the calls a program can make expensive by the sizes it passes (see
# bounded/Bounded.java): each case runs in a process of its own, so one that
# fails (or is stopped at the time limit) does not stop the others. Prints
# one line per case: its name and the milliseconds it took inside the
# program, or how the process ended.
#   bench/bounded.sh [IXO] [CASE...]      IXO defaults to build/ixo; all cases
#                                          run when none is named.
# Environment: BENCH_TIMEOUT (seconds, default 120) bounds each run.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ixo=${1:-"$here/../build/ixo"}
if [ ! -x "$ixo" ]; then
  echo "bounded.sh: no ixo executable at $ixo" >&2
  exit 2
fi
ixo=$(cd "$(dirname "$ixo")" && pwd)/$(basename "$ixo")
classlib=$(dirname "$ixo")/classlib
shift $(($# > 0 ? 1 : 0))
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  cases=(fill frame edge text marks tiny squashed100k squashed scale buffer jpeg)
fi
limit=${BENCH_TIMEOUT:-120}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/classes" "$work/run"
javac -Xlint:-options -source 8 -target 8 -encoding UTF-8 -bootclasspath "$classlib" -d "$work/classes" \
  "$here/bounded/Bounded.java" || exit 2

# The libjpeg test image with its frame header claiming 65500 x 65500.
python3 - "$here/../tests/fixtures/corpora/jpeg/testorig.jpg" "$work/huge.jpg" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = 2
while data[at] == 0xFF and data[at + 1] not in (0xC0, 0xC1, 0xC2):
    at += 2 + (data[at + 2] << 8 | data[at + 3])
data[at + 5:at + 9] = bytes([0xFF, 0xDC, 0xFF, 0xDC])
open(sys.argv[2], "wb").write(data)
PY

export FONTCONFIG_FILE=$here/../tests/fonts/fonts.conf
status=0
for name in "${cases[@]}"; do
  (cd "$work/run" && exec timeout "$limit" "$ixo" -cp "$work/classes" Bounded "$name" "$work/huge.jpg") \
    </dev/null >"$work/out" 2>"$work/err"
  code=$?
  if [ $code -eq 0 ]; then
    grep -v '^scaled:' "$work/out"
  else
    [ $code -eq 124 ] && how="stopped after ${limit} s" || how="failed with exit code $code"
    echo "$name: $how ($(head -c 200 "$work/err" | head -n 1))"
    status=1
  fi
done
exit $status
