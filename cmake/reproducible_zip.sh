#!/bin/sh
# Builds the Windows zip of the source tree twice, in two folders of different paths and under two
# time zones far apart, and checks that the two zips are the same bytes and that neither program
# holds a folder of the build.
# Usage: reproducible_zip.sh SOURCE WORK
set -eu
source=$1 work=$2
rm -rf "$work"
# POSIX zone rules, which need no zone files: 14 hours east and 10 hours west of UTC.
for build in "$work/first:LINT-14" "$work/a/second/folder:HST10"; do
  zone=${build##*:} build=${build%:*}
  if ! { cmake --preset windows -S "$source" -B "$build" -DBUILD_TESTING=OFF &&
    cmake --build "$build" && (cd "$build" && TZ=$zone cpack -G ZIP); } >"$work.log" 2>&1; then
    cat "$work.log" >&2
    exit 1
  fi
done
first=$(echo "$work"/first/tavisel-*-windows-x86_64.zip)
cmp "$first" "$(echo "$work"/a/second/folder/tavisel-*-windows-x86_64.zip)"
for build in "$work/first" "$work/a/second/folder"; do
  if grep -a -q -e "$source" -e "$build" "$build/tavisel.exe"; then
    echo "$build/tavisel.exe holds a folder of the build" >&2
    exit 1
  fi
done
echo "two zips built in $work under two time zones are the same bytes: $(basename "$first")"
