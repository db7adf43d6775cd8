#!/bin/sh
# Runs one test program on the machine and compares it with what the JDK
# printed: stdout with <Name>.expected, the exit code with <Name>.exit (0
# when there is none) and, when <Name>.stderr exists, the first line of
# stderr with its first line. Prints a unified diff of each mismatch.
# <Name>.options, when it exists, holds machine options that go before the
# class path, split at white space (e.g. "-Xmx 16m" for a 16 MB heap).
# <Name>.stdin, when it exists, is the program's standard input (else
# /dev/null); with <Name>.pipe it is a pipe that stays open and brings
# nothing. <Name>.natives, when it exists, names native libraries (one a
# line) that are built beside the machine and go into the program's
# directory, where System.loadLibrary finds them; such programs have no
# counterpart on the JDK, so their expected output is written by hand.
# <Name>.env, when it exists, holds environment settings for the program,
# one NAME=value a line (blank lines and lines starting with # skipped; the
# value taken as it stands, no quotes or expansions), in which @WORK@
# stands for the program's directory, @BIN@ for the machine's directory and
# @SOURCE@ for EXPECTEDDIR. Every program gets a registry of its own,
# IXO_REGISTRY=@WORK@/registry.db, and a desktop folder of its own,
# IXO_DESKTOP=@WORK@/desktop, which its .env may replace.
# <Name>.files, when it exists, holds the program's limit of open
# descriptors (ulimit -n).
# CONTAINER, when given, is the core container the machine runs with
# instead of the ixo.ixo beside it (such as the class library packed with
# ixo_pack -p).
#   run_program.sh IXO CLASSDIR NAME EXPECTEDDIR [CONTAINER]
# Exit status: 0 on a match, 1 on a mismatch, 2 on bad arguments.
# IXO_PROGRAM_TIMEOUT (seconds, default 60) bounds the run: the program gets
# SIGTERM then, and SIGKILL 5 seconds later (a program that handles SIGTERM
# lives on after the first).
set -u
if [ $# -ne 4 ] && [ $# -ne 5 ]; then
  echo "usage: run_program.sh IXO CLASSDIR NAME EXPECTEDDIR [CONTAINER]" >&2
  exit 2
fi
name=$3
expected=$4
if [ ! -x "$1" ] || [ ! -d "$2" ] || [ ! -f "$expected/$name.expected" ] || { [ $# -eq 5 ] && [ ! -f "$5" ]; }; then
  echo "run_program: need an executable, a class directory, $expected/$name.expected and the container given" >&2
  exit 2
fi
# Absolute paths: the program runs in a directory of its own, so that no
# class or container in the current directory is picked up. The machine
# looks for its core container in the current directory first: a container
# given goes there as ixo.ixo.
ixo=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
classes=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -eq 5 ]; then
  ln -s "$(cd "$(dirname "$5")" && pwd)/$(basename "$5")" "$work/ixo.ixo"
fi

if [ -f "$expected/$name.natives" ]; then
  while read -r library; do
    ln -s "$(dirname "$ixo")/$library" "$work/$library"
  done <"$expected/$name.natives"
fi

# The environment: a registry and desktop folder of the program's own, then
# its settings.
IXO_REGISTRY=$work/registry.db
IXO_DESKTOP=$work/desktop
export IXO_REGISTRY IXO_DESKTOP
if [ -f "$expected/$name.env" ]; then
  source_dir=$(cd "$expected" && pwd)
  bin_dir=$(dirname "$ixo")
  while IFS= read -r setting || [ -n "$setting" ]; do
    case $setting in
      '' | '#'*) continue ;;
      *=*) ;;
      *)
        echo "run_program: $name.env: not NAME=value: $setting" >&2
        exit 2
        ;;
    esac
    variable=${setting%%=*}
    value=$(printf '%s\n' "${setting#*=}" | sed -e "s|@WORK@|$work|g" -e "s|@BIN@|$bin_dir|g" \
      -e "s|@SOURCE@|$source_dir|g")
    export "$variable=$value"
  done <"$expected/$name.env"
fi

options=""
if [ -f "$expected/$name.options" ]; then
  options=$(cat "$expected/$name.options")
fi
# Unquoted, $options gives one argument per word; set -f keeps the words
# from being read as file patterns.
stdin=/dev/null
if [ -f "$expected/$name.stdin" ]; then
  stdin=$(cd "$expected" && pwd)/$name.stdin
fi
if [ -f "$expected/$name.pipe" ]; then
  # The shell holds the pipe open for writing, so a read waits for ever.
  mkfifo "$work/pipe"
  exec 3<>"$work/pipe"
  stdin=$work/pipe
fi
files=$(ulimit -n)
if [ -f "$expected/$name.files" ]; then
  files=$(cat "$expected/$name.files")
fi
set -f
(cd "$work" && ulimit -n "$files" && exec timeout -k 5 "${IXO_PROGRAM_TIMEOUT:-60}" "$ixo" $options -cp "$classes" "$name" <"$stdin" \
  >"$work/stdout" 2>"$work/stderr")
code=$?

status=0
if ! diff -u --label "$name.expected" --label "stdout" "$expected/$name.expected" "$work/stdout"; then
  status=1
fi
wanted=0
if [ -f "$expected/$name.exit" ]; then
  wanted=$(cat "$expected/$name.exit")
fi
if [ "$code" -ne "$wanted" ]; then
  if [ "$code" -eq 124 ] || [ "$code" -eq 137 ]; then
    echo "$name: timed out after ${IXO_PROGRAM_TIMEOUT:-60} s"
  fi
  echo "$name: exit code $code, expected $wanted"
  status=1
fi
if [ -f "$expected/$name.stderr" ]; then
  head -n 1 "$work/stderr" >"$work/stderr.first"
  if ! diff -u --label "$name.stderr" --label "stderr (first line)" "$expected/$name.stderr" "$work/stderr.first"
  then
    status=1
  fi
fi
if [ "$status" -ne 0 ] && [ -s "$work/stderr" ]; then
  echo "--- stderr of $name (first 20 lines):"
  head -n 20 "$work/stderr"
fi
exit "$status"
