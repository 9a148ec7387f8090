#!/bin/sh
# Builds the Windows zip of the source tree twice, in two folders of different paths, and checks
# that the two zips are the same bytes and that neither program holds a folder of the build.
# Usage: reproducible_zip.sh SOURCE WORK
set -eu
source=$1 work=$2
rm -rf "$work"
for build in "$work/first" "$work/a/second/folder"; do
  if ! { cmake --preset windows -S "$source" -B "$build" -DBUILD_TESTING=OFF &&
    cmake --build "$build" && (cd "$build" && cpack -G ZIP); } >"$work.log" 2>&1; then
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
echo "two zips built in $work are the same bytes: $(basename "$first")"
