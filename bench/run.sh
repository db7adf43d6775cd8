#!/usr/bin/env bash
# Runs the benchmark programs of this directory on ixo, on `java -Xint` and,
# when the Zero JVM is installed (`java -zero -version` works), on
# `java -zero`; checks that every machine prints the same checksum; prints
# each time, the time ratios and their geometric means, and the peak RSS of
# every program on ixo and on `java -Xint`; then the start-up time and peak
# RSS of Hello on both.
#   bench/run.sh [IXO]          IXO defaults to build/ixo of this tree.
# Environment: BENCH_RUNS (default 1) runs of each program per machine, the
# best counting; HELLO_RUNS (default 10) likewise for Hello; BENCH_TIMEOUT
# (seconds, default 300) bounds each run. Peak RSS needs /usr/bin/time
# (Debian package `time`); without it the figures read "n/a".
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

# Every run goes through /usr/bin/time when it is there, the launch of
# `true` that the start-up times are net of included.
measure=()
if [ -x /usr/bin/time ]; then
  measure=(/usr/bin/time -f %M -o "$work/rss")
fi

# run MACHINE NAME: runs the program once, output to $work/out, its peak
# RSS in KB to the last line of $work/rss ("n/a" without /usr/bin/time).
run() {
  echo n/a >"$work/rss"
  case $1 in
    ixo) (cd "$work/run" && exec timeout "$limit" "${measure[@]}" "$ixo" -cp "$classes" "$2") ;;
    xint) timeout "$limit" "${measure[@]}" java -Xint -cp "$classes" "$2" ;;
    zero) timeout "$limit" "${measure[@]}" java -zero -cp "$classes" "$2" ;;
    none) (cd "$work/run" && exec timeout "$limit" "${measure[@]}" true) ;;
  esac </dev/null >"$work/out" 2>"$work/err"
}

# The peak RSS in KB of the last run.
peak_rss() {
  tail -n 1 "$work/rss"
}

# best MACHINE NAME COUNT: the shortest of COUNT runs in milliseconds (with
# fractions), or "fail" when a run fails; the last output stays in $work/out
# and its peak RSS in $work/rss.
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

# Times in ms of the current program by machine, or "fail" or "wrong", and
# the peak RSS in KB of its last run.
declare -A ms
declare -A kb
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
printf " %10s %10s\n" "ixo KB" "-Xint KB"
for source in "$here"/*.java; do
  name=$(basename "$source" .java)
  [ "$name" = Hello ] && continue
  ms=()
  kb=()
  reference=""
  for machine in xint "${machines[@]}"; do
    [ -n "${ms[$machine]:-}" ] && continue
    ms[$machine]=$(best "$machine" "$name" "$runs")
    kb[$machine]=$(peak_rss)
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
  printf " %10s %10s\n" "${kb[ixo]}" "${kb[xint]}"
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
  printf "  %-6s %10s ms  net %8s ms %10s KB\n" "$machine" "$t" "$net" "$(peak_rss)"
done
# Instructions are a measure of start-up that load on the machine does not
# blur: callgrind counts every one executed, the dynamic loader's included.
if command -v valgrind >/dev/null 2>&1; then
  instructions=$(cd "$work/run" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$ixo" -cp "$classes" Hello 2>&1 >/dev/null | awk '/Collected/ { print $NF }')
  echo "  ixo Hello executes ${instructions:-?} instructions (valgrind --tool=callgrind)"
else
  echo "  (valgrind not installed: no instruction count of Hello)"
fi
echo
echo "goals: geomean ixo/Xint <= 0.35 and no program above 0.6 (Allocation and Garbage <= 0.5 and"
echo "       under 16 MB), ixo/zero <= 1.0; Hello on ixo under 10 ms and 5 MB (5120 KB), at most 3 million"
echo "       instructions"
exit "$status"
