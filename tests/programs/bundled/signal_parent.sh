#!/bin/sh
# Sends the signal named by $1 to the process that started this script.
kill -s "$1" "$PPID"
