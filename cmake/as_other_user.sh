#!/bin/sh
# Runs the read-only test of the Windows build under wine as a user other than root (nobody
# when the tests run as root, the user itself otherwise), in a wine prefix of that user, and
# checks that it ran and passed: root passes the file permission that stands for the read-only
# attribute under wine.
# Usage: as_other_user.sh WINE64 WINESERVER TEST_BINARY
set -eu
wine64=$1 wineserver=$2 binary=$3
# The other user gets a folder of its own where every user may go, with copies of the test
# binary and of the program beside it: the build folder may lie where only its owner can enter.
folder=$(mktemp -d -p /tmp)
trap 'rm -rf "$folder"' EXIT
cp "$binary" "$(dirname "$binary")/tavisel.exe" "$folder/"
binary=$folder/$(basename "$binary")
as_user=""
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$folder"
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
run() {
  # shellcheck disable=SC2086
  $as_user env HOME="$folder" WINEPREFIX="$folder/prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d "$@"
}
# The prefix is made on the first start; its services keep no pipe of the report open.
run "$wine64" wineboot -i >/dev/null 2>&1 </dev/null || true
status=0
run "$wine64" "$binary" --gtest_filter='WindowsReadOnlyTest.*' >"$folder/report" 2>&1 </dev/null ||
  status=$?
run "$wineserver" -k >/dev/null 2>&1 || true
cat "$folder/report"
[ "$status" -eq 0 ] && grep -q '^\[  PASSED  \] 1 test' "$folder/report" &&
  ! grep -q SKIPPED "$folder/report"
