#!/usr/bin/env bash
# Checks that every include in src/ runs one way: down the top-level layers
# (win32 <- platform <- vm <- natives <- gui <- entry), and inside vm/ down
# its rooms (base <- classes <- heap <- threads <- exec <- start). A file may
# include its own layer or room and the ones before it; every file of the
# core lies in a room. mapi/ and winspool/ are libraries of their own over
# win32/. The public native interface (include/ixo/) may be included from
# anywhere. Prints every include that runs the wrong way, and every file of
# the core outside the rooms, and exits with 1 if there is any.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top/src"

grep -rHoE '^#include "[^"]+"' --include='*.h' --include='*.cpp' . |
  sed -E 's|^\./||; s|:#include "| |; s|"$||' |
  awk '
    BEGIN {
      n = split("win32 platform vm natives gui entry", layer, " ")
      for (i = 1; i <= n; i++) layerRank[layer[i]] = i
      n = split("base classes heap threads exec start", room, " ")
      for (i = 1; i <= n; i++) roomRank[room[i]] = i
      # Two crossings older than this check, each its own fix to come: the
      # clipboard-control native belongs with the window layer, and the
      # packed-DIB reader the X11 selection shares belongs below it.
      known["natives/vm_natives.cpp gui/clipboard.h"]
      known["win32/gui/x11_clipboard_data.cpp gui/packed_dib.h"]
    }
    # The room of a path under vm/, or "" for a file directly in vm/.
    function roomOf(path, parts) {
      return split(path, parts, "/") > 2 && parts[1] == "vm" ? parts[2] : ""
    }
    function report(text) {
      print text > "/dev/stderr"
      failed = 1
    }
    function allowed(from, to, fromTop, toTop, fromRoom, toRoom) {
      fromTop = substr(from, 1, index(from, "/") - 1)
      toTop = substr(to, 1, index(to, "/") - 1)
      if (toTop == "ixo") return 1
      if (fromTop == "mapi" || fromTop == "winspool") return toTop == fromTop || toTop == "win32"
      if (!(fromTop in layerRank) || !(toTop in layerRank)) return 0
      if (layerRank[toTop] > layerRank[fromTop]) return 0
      if (fromTop != "vm" || toTop != "vm") return 1
      fromRoom = roomOf(from)
      toRoom = roomOf(to)
      if (!(fromRoom in roomRank) || !(toRoom in roomRank)) return 0
      return roomRank[toRoom] <= roomRank[fromRoom]
    }
    $1 ~ /^vm\// && !(roomOf($1) in roomRank) && !($1 in outside) {
      outside[$1]
      report("src/" $1 " lies outside the rooms of the core")
    }
    !allowed($1, $2) && !(($1 " " $2) in known) {
      report("src/" $1 " includes \"" $2 "\" against the layering")
    }
    END { exit failed }
  '
