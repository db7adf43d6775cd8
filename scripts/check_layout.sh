#!/usr/bin/env bash
# Checks that every include in src/ runs one way: down the top-level layers
# (win32 <- platform <- vm <- natives <- gui <- entry), inside vm/ down its
# rooms (base <- classes <- heap <- threads <- exec <- start) and inside gui/
# down its rooms (images <- drawing <- windows <- desktop). A file may include
# its own layer or room and the ones before it; every file of the core and of
# the windowing layer lies in a room. mapi/ and winspool/ are libraries of
# their own over win32/. The public native interface (include/ixo/) may be
# included from anywhere. Prints every include that runs the wrong way, and
# every file of a layer with rooms that lies outside them, and exits with 1
# if there is any.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top/src"

{
  # Every file once, so that a file without includes is placed too.
  find . \( -name '*.h' -o -name '*.cpp' \) -printf '%P\n'
  grep -rHoE '^#include "[^"]+"' --include='*.h' --include='*.cpp' . |
    sed -E 's|^\./||; s|:#include "| |; s|"$||'
} |
  awk '
    BEGIN {
      n = split("win32 platform vm natives gui entry", layer, " ")
      for (i = 1; i <= n; i++) layerRank[layer[i]] = i
      # The rooms of each layer that has them, in their order.
      rooms["vm"] = "base classes heap threads exec start"
      rooms["gui"] = "images drawing windows desktop"
      for (top in rooms) {
        n = split(rooms[top], room, " ")
        for (i = 1; i <= n; i++) roomRank[top "/" room[i]] = i
      }
      what["vm"] = "the core"
      what["gui"] = "the windowing layer"
    }
    function topOf(path) {
      return substr(path, 1, index(path, "/") - 1)
    }
    # The room of a path ("vm/heap"), or "" for a file directly in its layer.
    function roomOf(path, parts) {
      return split(path, parts, "/") > 2 ? parts[1] "/" parts[2] : ""
    }
    function report(text) {
      print text > "/dev/stderr"
      failed = 1
    }
    function allowed(from, to, fromTop, toTop) {
      fromTop = topOf(from)
      toTop = topOf(to)
      if (toTop == "ixo") return 1
      if (fromTop == "mapi" || fromTop == "winspool") return toTop == fromTop || toTop == "win32"
      if (!(fromTop in layerRank) || !(toTop in layerRank)) return 0
      if (layerRank[toTop] > layerRank[fromTop]) return 0
      if (fromTop != toTop || !(fromTop in rooms)) return 1
      if (!(roomOf(from) in roomRank) || !(roomOf(to) in roomRank)) return 0
      return roomRank[roomOf(to)] <= roomRank[roomOf(from)]
    }
    (topOf($1) in rooms) && !(roomOf($1) in roomRank) && !($1 in outside) {
      outside[$1]
      report("src/" $1 " lies outside the rooms of " what[topOf($1)])
    }
    NF == 2 && !allowed($1, $2) {
      report("src/" $1 " includes \"" $2 "\" against the layering")
    }
    END { exit failed }
  '
