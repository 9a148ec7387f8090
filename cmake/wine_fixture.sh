#!/bin/sh
# The CTest fixture of the Windows tests: "start" readies the wine prefix of $WINEPREFIX and
# keeps its server running for the whole test run, "stop" ends it.
# Usage: wine_fixture.sh start|stop WINESERVER WINE64
set -eu
action=$1 wineserver=$2 wine64=$3
case $action in
  start)
    mkdir -p "$WINEPREFIX"
    # A server that an interrupted run left behind would refuse a new persistent one.
    "$wineserver" -k >/dev/null 2>&1 || true
    # All output on /dev/null: the service processes that booting the prefix starts keep the
    # output they inherit open, and CTest would wait for them.
    "$wineserver" -p </dev/null >/dev/null 2>&1
    "$wine64" cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$wineserver" -k
    ;;
  *)
    echo "usage: $0 start|stop WINESERVER WINE64" >&2
    exit 2
    ;;
esac
