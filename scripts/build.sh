#!/usr/bin/env bash
# Configures and builds into build/ (or the directory given as $1). Further
# arguments that begin with "-" go to CMake; the others name the targets to
# build (default: all). IXO_JOBS bounds the parallel jobs (default: the
# processor count).
#
#   scripts/build.sh [DIR] [TARGET...] [CMake arguments...]
#
# The flags every build of this tree shares are CMake's defaults (see
# CMakeLists.txt), so that the main job and the tests reuse each other's
# objects in build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$top/build"}
shift || true
cmake_args=()
targets=()
for a in "$@"; do
  case $a in
    -*) cmake_args+=("$a") ;;
    *) targets+=("$a") ;;
  esac
done
cmake -S "$top" -B "$dir" -G Ninja "${cmake_args[@]}" >/dev/null
ninja -C "$dir" -j "${IXO_JOBS:-$(nproc)}" "${targets[@]}"
