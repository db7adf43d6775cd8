#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/) with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/ and runs the targets at
# the same time, each for the given seconds; then prints per target the
# executions and any findings with their stacks.
#
#   scripts/fuzz.sh SECONDS [TARGET...]
#
# The targets are the tests/fuzz/<target>_fuzzer.cpp files (default: all).
# Each works in build-fuzz/fuzz/<target>/: corpus/ grows from run to run
# and is seeded from the committed seeds and those the build makes
# (fuzz-seeds/<target>.seeds); findings/ collects the crash-*, leak-*,
# timeout-* and oom-* inputs (a run reports its own); log is libFuzzer's
# output of the last run. A target runs in the empty directory run/,
# because the class targets look for classes in "./". FUZZ_JOBS=N runs
# each target as N processes (libFuzzer's fork mode, which goes on after a
# finding). IXO_JOBS bounds the build's parallel jobs. Exits with 1 when
# the run found something.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
all_targets=()
for source in "$top"/tests/fuzz/*_fuzzer.cpp; do
  name=$(basename "$source")
  all_targets+=("${name%_fuzzer.cpp}")
done

seconds=${1:-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [TARGET...]  (targets: ${all_targets[*]})" >&2
  exit 2
fi
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  if [[ " ${all_targets[*]} " != *" $target "* ]]; then
    echo "fuzz: unknown target $target (targets: ${all_targets[*]})" >&2
    exit 2
  fi
done

bash "$top/scripts/setup.sh" clang-14 libclang-rt-14-dev

build="$top/build-fuzz"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DIXO_FUZZ=ON -DIXO_SANITIZE=ON >/dev/null
ninja -C "$build" -j "${IXO_JOBS:-$(nproc)}" fuzz_seeds "${targets[@]/%/_fuzzer}"

export ASAN_OPTIONS=detect_leaks=1
# Leaks of libraries that keep allocations for the process's life are not
# the targets' findings.
export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=${FUZZ_JOBS:-1}

# Copies every seed file into the corpus under the hash of its contents,
# as libFuzzer names its own inputs.
seed_corpus() {
  local target=$1 corpus=$2 seed file
  while IFS= read -r seed; do
    [ -e "$seed" ] || continue
    while IFS= read -r -d '' file; do
      cp "$file" "$corpus/$(sha1sum <"$file" | cut -c1-40)"
    done < <(find "$seed" -type f -print0)
  done <"$build/fuzz-seeds/$target.seeds"
}

run_target() {
  local target=$1 work="$build/fuzz/$1"
  mkdir -p "$work/corpus" "$work/findings" "$work/run"
  touch "$work/started"
  seed_corpus "$target" "$work/corpus"
  local options=(-max_total_time="$seconds" -rss_limit_mb=2560 -timeout=20 -print_final_stats=1
    -artifact_prefix="$work/findings/")
  [ "$jobs" -gt 1 ] && options+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  (cd "$work/run" && "$build/${target}_fuzzer" "${options[@]}" "$work/corpus" >"$work/log" 2>&1) || true
}

# The executions of the run: the final statistics, or in fork mode the
# last status line.
executions() {
  local log=$1 count
  count=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  [ -z "$count" ] && count=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
  echo "${count:-?}"
}

# Each report in the log: from its first line to its SUMMARY line.
reports() {
  awk '/^==[0-9]+==ERROR|runtime error:|^fuzz: |ERROR: libFuzzer/ { show = 1 }
       show { print "    " $0 }
       /^SUMMARY:/ { show = 0 }' "$1" | head -n 120
}

echo "Fuzzing ${targets[*]} for $seconds s each"
for target in "${targets[@]}"; do run_target "$target" & done
wait

found=0
for target in "${targets[@]}"; do
  work="$build/fuzz/$target"
  findings=$(find "$work/findings" -type f -newer "$work/started" \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \))
  echo "== $target: $(executions "$work/log") executions, corpus $(find "$work/corpus" -type f | wc -l) files"
  if [ -n "$findings" ]; then
    found=1
    echo "$findings" | sed 's/^/  finding: /'
    reports "$work/log"
  fi
done
exit $found
