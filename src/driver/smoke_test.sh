#!/bin/sh
# Smoke test of a built binary: usage, a backup run, and the history report it leaves.
set -eu
tavisel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$tavisel" | grep -q 'TAVISEL /HISTORY'
test -f Tavisel.dat
COMSPEC=/bin/sh "$tavisel" 'echo set-@ > out' | grep -q 'Command is "echo set-1 > out"'
test "$(cat out)" = set-1
"$tavisel" /history | grep -q 'Backup 1 at '
status=0
COMSPEC=/bin/sh "$tavisel" 'exit 7' >/dev/null || status=$?
test "$status" = 7
echo "smoke test passed"
