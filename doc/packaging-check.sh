#!/usr/bin/env bash
# Builds the Debian package in a build folder, checks what it holds, installs it, runs the
# installed program and removes the package again. Needs root (dpkg -i) and dpkg-dev.
# Usage: doc/packaging-check.sh BUILD_FOLDER
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 BUILD_FOLDER" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
work=$(mktemp -d)
installed=no
cleanup() {
  if [[ $installed == yes ]]; then dpkg -r tavisel >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "packaging check FAILED: $*" >&2
  exit 1
}

if dpkg -s tavisel >/dev/null 2>&1; then
  fail "a tavisel package is installed already; remove it first (dpkg -r tavisel)"
fi

(cd "$build" && rm -f tavisel_*.deb && cpack -G DEB) || fail "cpack -G DEB"
shopt -s nullglob
packages=("$build"/tavisel_*.deb)
((${#packages[@]} == 1)) || fail "expected one tavisel_*.deb in $build, found ${#packages[@]}"
package=${packages[0]}
[[ $(basename "$package") == tavisel_1.1.0_*.deb ]] || fail "unexpected file name $package"

echo "contents of $(basename "$package"):"
dpkg-deb -c "$package" | tee "$work/listing"
# Every regular file or link of the package, folders left out.
awk '$1 !~ /^d/ { print $6 }' "$work/listing" | sort >"$work/files"
printf '%s\n' ./usr/bin/tavisel ./usr/share/man/man1/tavisel.1 >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package holds other files than expected"
awk '$1 ~ /^d/ { print $6 }' "$work/listing" | sort >"$work/folders"
printf '%s\n' ./usr/ ./usr/bin/ ./usr/share/ ./usr/share/man/ ./usr/share/man/man1/ \
  | sort >"$work/expected_folders"
diff -u "$work/expected_folders" "$work/folders" || fail "the package holds other folders"

for field in Package:tavisel Version:1.1.0 Section:utils; do
  value=$(dpkg-deb -f "$package" "${field%%:*}")
  [[ $value == "${field#*:}" ]] || fail "${field%%:*} is '$value'"
done
[[ -n $(dpkg-deb -f "$package" Maintainer) ]] || fail "no Maintainer"
[[ -n $(dpkg-deb -f "$package" Description) ]] || fail "no Description"

dpkg -i "$package" || fail "dpkg -i"
installed=yes
[[ -x /usr/bin/tavisel ]] || fail "/usr/bin/tavisel missing after dpkg -i"
[[ -f /usr/share/man/man1/tavisel.1 ]] || fail "manual page missing after dpkg -i"

# The installed program, from a fresh folder: the usage screen, then one backup run.
cd "$work"
/usr/bin/tavisel >usage.txt || fail "tavisel (usage screen) ended with $?"
grep -q 'TAVISEL /HISTORY' usage.txt || fail "no usage screen"
[[ -f Tavisel.dat && ! -s Tavisel.dat ]] || fail "the usage screen left no empty Tavisel.dat"
/usr/bin/tavisel 'echo set-@ >run.txt' >/dev/null || fail "tavisel backup run ended with $?"
[[ $(cat run.txt) == set-1 ]] || fail "the backup run did not run its command"

dpkg -r tavisel || fail "dpkg -r"
installed=no
[[ ! -e /usr/bin/tavisel ]] || fail "/usr/bin/tavisel left behind by dpkg -r"
[[ ! -e /usr/share/man/man1/tavisel.1 ]] || fail "manual page left behind by dpkg -r"
echo "packaging check passed"
