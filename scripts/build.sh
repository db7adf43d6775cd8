#!/usr/bin/env bash
# Configures and builds everything into build/ (or the directory given as $1;
# further arguments go to CMake). IXO_JOBS bounds the parallel jobs (default:
# the processor count).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$top/build"}
shift || true
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
ninja -C "$dir" -j "${IXO_JOBS:-$(nproc)}"
