#!/bin/sh
# Records what the JDK prints for the test programs: <Name>.expected (stdout),
# <Name>.exit (the exit code, only when it is not 0) and, for programs that
# already have a <Name>.stderr, the first line of stderr. Each program runs
# in an empty directory of its own, as run_program.sh runs it, with
# <Name>.stdin as its standard input when that exists (else /dev/null), or a
# pipe that stays open and brings nothing when <Name>.pipe exists, and
# <Name>.files as its limit of open descriptors when that exists. Run
# it only for a new or changed program; the recorded files are the
# reference the machine is held to. Programs that load native libraries
# (<Name>.natives) and the native-call test are skipped.
#   record_expected.sh [Name...]    (default: every program)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
classes=$(mktemp -d)
trap 'rm -rf "$classes"' EXIT
# chains/ holds classes of packages of their own, compiled with the programs.
javac -Xlint:-options -source 8 -target 8 -encoding UTF-8 -d "$classes" "$here"/*.java $(find "$here/chains" -name '*.java')
# later/ holds newer versions of classes the programs were compiled against.
javac -Xlint:-options -source 8 -target 8 -encoding UTF-8 -cp "$classes" -d "$classes" "$here"/later/*.java
if [ $# -eq 0 ]; then
  for source in "$here"/*.java; do
    name=$(basename "$source" .java)
    set -- "$@" "$name"
  done
fi
for name in "$@"; do
  # Programs of native libraries, and the native-call test, run only on
  # this machine: their expected output is written by hand.
  if [ -f "$here/$name.natives" ] || [ -f "$here/packed/$name.expected" ]; then
    echo "$name: skipped, not a JDK program"
    continue
  fi
  code=0
  stdin=/dev/null
  if [ -f "$here/$name.stdin" ]; then
    stdin=$here/$name.stdin
  fi
  work=$(mktemp -d)
  if [ -f "$here/$name.pipe" ]; then
    mkfifo "$work/pipe"
    exec 3<>"$work/pipe"
    stdin=$work/pipe
  fi
  files=$(ulimit -n)
  if [ -f "$here/$name.files" ]; then
    files=$(cat "$here/$name.files")
  fi
  (cd "$work" && ulimit -n "$files" && exec java -cp "$classes" "$name") <"$stdin" >"$here/$name.expected" 2>"$classes/stderr" || code=$?
  rm -rf "$work"
  if [ "$code" -ne 0 ]; then
    echo "$code" >"$here/$name.exit"
  else
    rm -f "$here/$name.exit"
  fi
  if [ -f "$here/$name.stderr" ]; then
    head -n 1 "$classes/stderr" >"$here/$name.stderr"
  fi
  echo "$name: exit $code, $(wc -l <"$here/$name.expected") lines"
done
