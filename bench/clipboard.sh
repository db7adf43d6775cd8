#!/usr/bin/env bash
# Times the shared clipboard between the windowed machine and other programs
# on one X display (see README.md): large text from xclip and xsel into the
# machine and from the machine out to them, and pictures of noise from one
# machine to a second, with the peak memory of both machines.
#   bench/clipboard.sh [IXOW]          IXOW defaults to build/ixow
# Without DISPLAY the script runs itself on a virtual display (xvfb-run).
# Environment: BENCH_RUNS (default 3) runs of each case, the best counting.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ixow=${1:-"$here/../build/ixow"}
if [ ! -x "$ixow" ]; then
  echo "clipboard.sh: no ixow executable at $ixow" >&2
  exit 2
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
ixow=$(cd "$(dirname "$ixow")" && pwd)/$(basename "$ixow")
runs=${BENCH_RUNS:-3}
# xsel offers UTF8_STRING only in a UTF-8 locale.
export LC_ALL=C.UTF-8
for tool in xclip xsel; do
  command -v "$tool" >/dev/null || { echo "clipboard.sh: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
javac -Xlint:-options -source 8 -target 8 -bootclasspath "$(dirname "$ixow")/classlib" -d "$work" \
  "$here/clipboard/ClipboardBench.java" || exit 2

# The machine on the bench program, its peak memory into the file given first.
machine() {
  local rss=$1
  shift
  /usr/bin/time -f %M -o "$rss" "$ixow" -Xmx 600m -cp "$work" ClipboardBench "$@"
}

# Waits (10 s at most) until some program holds CLIPBOARD and answers.
await_owner() {
  for _ in $(seq 1000); do
    xclip -selection clipboard -o -t TARGETS >/dev/null 2>&1 && return 0
    sleep 0.01
  done
  echo "clipboard.sh: nobody took the clipboard" >&2
  return 1
}

# Ends the program serving the clipboard and waits until it is gone.
end_server() {
  [ -n "$server" ] || return
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=
}

# Starts a machine that puts what its arguments say and holds it until its
# input (a pipe on descriptor 3) ends; its first line goes to $work/said.
start_putter() {
  rm -f "$work/hold"
  mkfifo "$work/hold"
  machine "$work/putter.rss" "$@" <"$work/hold" >"$work/said" 2>&1 &
  server=$!
  exec 3>"$work/hold"
  for _ in $(seq 6000); do
    [ -s "$work/said" ] && break
    sleep 0.01
  done
}

end_putter() {
  exec 3>&-
  wait "$server" 2>/dev/null
  server=
}

ms_now() { date +%s%3N; }

head -c 12000000 /dev/zero | tr '\0' x >"$work/text12"
head -c 3000000 "$work/text12" >"$work/text3"

echo "Text into the machine (Clipboard.getText, best of $runs):"
for file in text3 text12; do
  for tool in xclip xsel; do
    best=
    for _ in $(seq "$runs"); do
      if [ "$tool" = xclip ]; then
        xclip -quiet -selection clipboard -t UTF8_STRING -i "$work/$file" >/dev/null 2>&1 &
      else
        xsel --nodetach --clipboard --input <"$work/$file" &
      fi
      server=$!
      await_owner || exit 1
      said=$(machine "$work/getter.rss" get-text)
      end_server
      took=${said%% ms*}
      if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    printf '  %-7s from %-6s %6s ms   %s; peak %s KB\n' "$file" "$tool" "$best" "${said#* ms, }" \
      "$(cat "$work/getter.rss")"
  done
done

echo "Text out of the machine (the tool's whole run, best of $runs):"
for length in 3000000 12000000; do
  start_putter put-text "$length"
  await_owner || exit 1
  for tool in xclip xsel; do
    best=
    for _ in $(seq "$runs"); do
      start=$(ms_now)
      if [ "$tool" = xclip ]; then
        got=$(xclip -selection clipboard -t UTF8_STRING -o | wc -c)
      else
        got=$(xsel --clipboard --output | wc -c)
      fi
      took=$(($(ms_now) - start))
      if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    printf '  %-9s to %-6s %6s ms   %s bytes\n' "$length" "$tool" "$best" "$got"
  done
  end_putter
done

echo "Pictures of noise from one machine to another (best of $runs; peak memory of the last run):"
for size in "4096 4096" "4000 4000" "1 16777216" "1 40000"; do
  best_put=
  best_get=
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086
    start_putter put-image $size
    put=$(head -1 "$work/said")
    await_owner || exit 1
    # shellcheck disable=SC2086
    said=$(machine "$work/getter.rss" get-image $size)
    end_putter
    took_put=${put#* in }
    took_put=${took_put%% ms*}
    took_get=${said%% ms*}
    if [ -z "$best_put" ] || [ "$took_put" -lt "$best_put" ]; then best_put=$took_put; fi
    if [ -z "$best_get" ] || [ "$took_get" -lt "$best_get" ]; then best_get=$took_get; fi
  done
  printf '  %-11s put %6s ms (peak %s KB), taken %6s ms (peak %s KB): %s\n' "${size/ /x}" "$best_put" \
    "$(cat "$work/putter.rss")" "$best_get" "$(cat "$work/getter.rss")" "${said#* ms, }"
done
