#!/usr/bin/env bash
# Runs the benchmark programs of this directory on ixo, on `java -Xint` and,
# when the Zero JVM is installed (`java -zero -version` works), on
# `java -zero`; checks that every machine prints the same checksum; prints
# each time, the time ratios and their geometric means; then the start-up
# time and peak RSS of Hello on ixo and on `java -Xint`.
#   bench/run.sh [IXO]          IXO defaults to build/ixo of this tree.
# Environment: BENCH_RUNS (default 1) runs of each program per machine, the
# best counting; HELLO_RUNS (default 10) likewise for Hello; BENCH_TIMEOUT
# (seconds, default 300) bounds each run.
# Exit status: 0, or 1 when a machine printed something else than java -Xint
# or failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ixo=${1:-"$here/../build/ixo"}
if [ ! -x "$ixo" ]; then
  echo "run.sh: no ixo executable at $ixo" >&2
  exit 2
fi
ixo=$(cd "$(dirname "$ixo")" && pwd)/$(basename "$ixo")
runs=${BENCH_RUNS:-1}
hello_runs=${HELLO_RUNS:-10}
limit=${BENCH_TIMEOUT:-300}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
classes=$work/classes
mkdir "$classes"
javac -Xlint:-options -source 8 -target 8 -encoding UTF-8 -d "$classes" "$here"/*.java || exit 2
# ixo runs in an empty directory of its own, so that nothing in the current
# directory is picked up.
mkdir "$work/run"

machines=(ixo xint)
if java -zero -version >/dev/null 2>&1; then
  machines+=(zero)
fi

# run MACHINE NAME: runs the program once, output to $work/out.
run() {
  case $1 in
    ixo) (cd "$work/run" && exec timeout "$limit" "$ixo" -cp "$classes" "$2") ;;
    xint) timeout "$limit" java -Xint -cp "$classes" "$2" ;;
    zero) timeout "$limit" java -zero -cp "$classes" "$2" ;;
    none) (cd "$work/run" && exec timeout "$limit" true) ;;
  esac </dev/null >"$work/out" 2>"$work/err"
}

# best MACHINE NAME COUNT: the shortest of COUNT runs in milliseconds (with
# fractions), or "fail" when a run fails; the last output stays in $work/out.
best() {
  local fastest="" start end elapsed i
  for ((i = 0; i < $3; i++)); do
    start=$(date +%s%N)
    run "$1" "$2" || { echo fail; return; }
    end=$(date +%s%N)
    elapsed=$(((end - start) / 1000))
    if [ -z "$fastest" ] || [ "$elapsed" -lt "$fastest" ]; then
      fastest=$elapsed
    fi
  done
  awk -v us="$fastest" 'BEGIN { printf "%.1f", us / 1000 }'
}

# peak_rss MACHINE NAME: peak resident set size in KB of one run.
peak_rss() {
  if [ ! -x /usr/bin/time ]; then
    echo "n/a"
    return
  fi
  case $1 in
    ixo) (cd "$work/run" && /usr/bin/time -f %M -o "$work/rss" "$ixo" -cp "$classes" "$2") ;;
    xint) /usr/bin/time -f %M -o "$work/rss" java -Xint -cp "$classes" "$2" ;;
  esac </dev/null >/dev/null 2>&1
  tail -n 1 "$work/rss"
}

# Times in ms of the current program by machine, or "fail" or "wrong".
declare -A ms
# ratio MACHINE: ixo's time over MACHINE's, "-" when either has none.
ratio() {
  case "${ms[ixo]}${ms[$1]}" in
    *fail* | *wrong*) echo "-" ;;
    *) awk -v a="${ms[ixo]}" -v b="${ms[$1]}" 'BEGIN { printf "%.2f", a / b }' ;;
  esac
}
seconds() {
  case "${ms[$1]}" in
    fail | wrong) echo "${ms[$1]}" ;;
    *) awk -v m="${ms[$1]}" 'BEGIN { printf "%.3f", m / 1000 }' ;;
  esac
}

status=0
ratios_xint=()
ratios_zero=()
printf "%-12s %10s %10s %9s" program "ixo s" "-Xint s" "ixo/Xint"
if [[ " ${machines[*]} " == *" zero "* ]]; then
  printf " %10s %9s" "-zero s" "ixo/zero"
fi
printf "\n"
for source in "$here"/*.java; do
  name=$(basename "$source" .java)
  [ "$name" = Hello ] && continue
  ms=()
  reference=""
  for machine in xint "${machines[@]}"; do
    [ -n "${ms[$machine]:-}" ] && continue
    ms[$machine]=$(best "$machine" "$name" "$runs")
    output=$(cat "$work/out")
    if [ "$machine" = xint ]; then
      reference=$output
    elif [ "${ms[$machine]}" != fail ] && [ "$output" != "$reference" ]; then
      echo "$name: $machine printed [$output], java -Xint printed [$reference]" >&2
      ms[$machine]=wrong
    fi
    if [ "${ms[$machine]}" = fail ]; then
      echo "$name: $machine failed: $(head -n 3 "$work/err")" >&2
    fi
  done
  r=$(ratio xint)
  printf "%-12s %10s %10s %9s" "$name" "$(seconds ixo)" "$(seconds xint)" "$r"
  [ "$r" != "-" ] && ratios_xint+=("$r")
  if [ -n "${ms[zero]:-}" ]; then
    r=$(ratio zero)
    printf " %10s %9s" "$(seconds zero)" "$r"
    [ "$r" != "-" ] && ratios_zero+=("$r")
  fi
  printf "\n"
  case "${ms[*]}" in *fail* | *wrong*) status=1 ;; esac
done

geomean() {
  if [ $# -eq 0 ]; then
    echo "-"
    return
  fi
  printf "%s\n" "$@" | awk '{ s += log($1) } END { printf "%.2f", exp(s / NR) }'
}
printf "%-12s %10s %10s %9s" "geomean" "" "" "$(geomean "${ratios_xint[@]}")"
if [[ " ${machines[*]} " == *" zero "* ]]; then
  printf " %10s %9s" "" "$(geomean "${ratios_zero[@]}")"
fi
printf "\n"
[[ " ${machines[*]} " == *" zero "* ]] || echo "(java -zero not installed: package openjdk-17-jre-zero)"

echo
# The same launch of `true` measures what the harness and the system's
# process creation add to every time; the net times leave it out.
floor=$(best none Hello "$hello_runs")
echo "start-up of Hello (best of $hello_runs runs) and peak RSS;"
echo "net = less $floor ms, the time of launching \`true\` the same way:"
for machine in ixo xint; do
  t=$(best "$machine" Hello "$hello_runs")
  if [ "$t" != fail ] && [ "$(cat "$work/out")" != "Hello, world!" ]; then
    t=wrong
  fi
  case $t in
    fail | wrong) net=-; status=1 ;;
    *) net=$(awk -v t="$t" -v f="$floor" 'BEGIN { printf "%.1f", t - f }') ;;
  esac
  printf "  %-6s %10s ms  net %8s ms %10s KB\n" "$machine" "$t" "$net" "$(peak_rss "$machine" Hello)"
done
echo
echo "goals: geomean ixo/Xint <= 0.8, ixo/zero <= 1.0; Hello on ixo under 10 ms and 5 MB (5120 KB)"
exit "$status"
