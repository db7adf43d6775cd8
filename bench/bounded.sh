#!/usr/bin/env bash
# Times the calls a program can make expensive by the sizes it passes (see
# bounded/Bounded.java): each case runs in a process of its own, so one that
# fails (or is stopped at the time limit) does not stop the others. Prints
# one line per case: its name and the milliseconds it took inside the
# program (the median of the runs), or how the process ended. Cases that
# need windows run on the windowed build beside IXO (ixow).
#   bench/bounded.sh [IXO] [CASE...]      IXO defaults to build/ixo; all cases
#                                          run when none is named.
# Environment: BENCH_TIMEOUT (seconds, default 120) bounds each run;
# BENCH_RUNS (default 1) runs of each case.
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
  cases=(fill frame edge text marks tiny squashed100k squashed scale buffer jpeg fill8192 masked corner alpha shrink)
fi
limit=${BENCH_TIMEOUT:-120}
runs=${BENCH_RUNS:-1}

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

# A 3000 x 3000 palette PNG whose index 0 is transparent (tRNS): squares of
# 64 pixels alternate between index 0 and a gradient of the other indices.
python3 - "$work/masked.png" <<'PY'
import struct, sys, zlib
size = 3000
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
rows = bytearray()
for y in range(size):
    rows.append(0)
    rows += bytes(0 if (x ^ y) & 64 else 1 + (x + y) % 255 for x in range(size))
palette = b"".join(bytes((i, 255 - i, (i * 7) & 255)) for i in range(256))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0)) +
       chunk(b"PLTE", palette) + chunk(b"tRNS", b"\x00") + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) +
       chunk(b"IEND", b""))
open(sys.argv[1], "wb").write(png)
PY

export FONTCONFIG_FILE=$here/../tests/fonts/fonts.conf
status=0
for name in "${cases[@]}"; do
  machine=$ixo
  [ "$name" = shrink ] && machine=$(dirname "$ixo")/ixow
  times=()
  for ((run = 0; run < runs; run++)); do
    (cd "$work/run" && exec timeout "$limit" "$machine" -cp "$work/classes" Bounded "$name" "$work") \
      </dev/null >"$work/out" 2>"$work/err"
    code=$?
    if [ $code -ne 0 ]; then
      [ $code -eq 124 ] && how="stopped after ${limit} s" || how="failed with exit code $code"
      echo "$name: $how ($(head -c 200 "$work/err" | head -n 1))"
      status=1
      continue 2
    fi
    times+=("$(sed -n "s/^$name: \([0-9]*\) ms\$/\1/p" "$work/out")")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  echo "$name: $median ms"
done
exit $status
