#!/usr/bin/env bash
# Checks the Debian package and the tarball as a distribution would: builds the package twice
# (the package preset, then a second build in another folder under another umask) and compares
# the two byte for byte; runs lintian, which must report no error or warning; checks the files,
# modes, dates, control fields and the hardening of the binary; installs the package, reads
# man tavisel, verifies the systemd units with systemd-analyze where systemd is installed, runs
# the program and removes the package, which must leave nothing behind. Then
# builds the tarball of the static release build, unpacks it and runs its binary.
# Needs root (dpkg -i), dpkg-dev, file, lintian, man-db, binutils and the git history of the tree.
# Usage: doc/packaging-check.sh
set -euo pipefail

if (($# != 0)); then
  echo "usage: $0" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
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

((EUID == 0)) || fail "needs root for dpkg -i"
for tool in cmake cpack dpkg dpkg-deb dpkg-shlibdeps file lintian man readelf git; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
if dpkg -s tavisel >/dev/null 2>&1; then
  fail "a tavisel package is installed already; remove it first (dpkg -r tavisel)"
fi
# cpack gives its own files, and so the .deb's ar headers, the modes of the umask.
umask 022

# The date every file of the package must carry: the caller's SOURCE_DATE_EPOCH or the last
# commit's, as cmake/package_reproducible.cmake sets it.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)} || fail "no git history"
[[ $epoch =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH '$epoch' is not a number"
stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')

# one_file PATTERN: the one file that matches PATTERN.
one_file() {
  local files
  mapfile -t files < <(compgen -G "$1" || true)
  ((${#files[@]} == 1)) || fail "expected one $1, found ${#files[@]}"
  echo "${files[0]}"
}

# The package as the README builds it, then again from nothing in another folder, with another
# umask for the configure and build steps.
rm -f "$root"/build-package/tavisel_*.deb
(cd "$root" && cmake --workflow --preset package --fresh) >"$work/first.log" 2>&1 \
  || { tail -n 30 "$work/first.log" >&2; fail "cmake --workflow --preset package"; }
package=$(one_file "$root/build-package/tavisel_*.deb")
[[ $(basename "$package") == "tavisel_1.1.0_$(dpkg --print-architecture).deb" ]] \
  || fail "unexpected file name $package"
(
  umask 077
  cd "$root"
  cmake --preset package -B "$work/second" && cmake --build "$work/second"
) >"$work/second.log" 2>&1 || { tail -n 30 "$work/second.log" >&2; fail "second build"; }
(cd "$work/second" && cpack -G DEB) >>"$work/second.log" 2>&1 \
  || { tail -n 30 "$work/second.log" >&2; fail "second cpack -G DEB"; }
second=$(one_file "$work/second/tavisel_*.deb")
cmp "$package" "$second" || fail "two builds of one commit gave different packages"
if dpkg-deb --fsys-tarfile "$package" | grep -a -q -e "$root" -e "$work"; then
  fail "the package holds a folder of its build"
fi
echo "two package builds: identical ($(stat -c %s "$package") bytes)"

# lintian fails on errors and warnings only; the info and pedantic tags it shows are listed.
lintian --fail-on error,warning --display-info --pedantic "$package" \
  | tee "$work/lintian" || fail "lintian reports an error or a warning"
echo "lintian: no error or warning, $(grep -c . "$work/lintian" || true) other tags"

# Every entry: type and mode, owner, date and path.
dpkg-deb --fsys-tarfile "$package" | tar -tv --numeric-owner --full-time \
  | awk '{ print $1, $2, $4, $5, $6 }' >"$work/listing"
sed "s/@/$stamp/" >"$work/expected" <<'EOF'
drwxr-xr-x 0/0 @ ./usr/
drwxr-xr-x 0/0 @ ./usr/bin/
-rwxr-xr-x 0/0 @ ./usr/bin/tavisel
drwxr-xr-x 0/0 @ ./usr/lib/
drwxr-xr-x 0/0 @ ./usr/lib/systemd/
drwxr-xr-x 0/0 @ ./usr/lib/systemd/system/
-rw-r--r-- 0/0 @ ./usr/lib/systemd/system/tavisel@.service
-rw-r--r-- 0/0 @ ./usr/lib/systemd/system/tavisel@.timer
drwxr-xr-x 0/0 @ ./usr/share/
drwxr-xr-x 0/0 @ ./usr/share/doc/
drwxr-xr-x 0/0 @ ./usr/share/doc/tavisel/
-rw-r--r-- 0/0 @ ./usr/share/doc/tavisel/README.md.gz
-rw-r--r-- 0/0 @ ./usr/share/doc/tavisel/changelog.gz
-rw-r--r-- 0/0 @ ./usr/share/doc/tavisel/copyright
drwxr-xr-x 0/0 @ ./usr/share/man/
drwxr-xr-x 0/0 @ ./usr/share/man/man1/
-rw-r--r-- 0/0 @ ./usr/share/man/man1/tavisel.1.gz
EOF
diff -u "$work/expected" "$work/listing" || fail "the package's entries, modes or dates"

for field in Package:tavisel Version:1.1.0 Section:utils Priority:optional \
  "Architecture:$(dpkg --print-architecture)"; do
  value=$(dpkg-deb -f "$package" "${field%%:*}")
  [[ $value == "${field#*:}" ]] || fail "${field%%:*} is '$value'"
done
[[ -n $(dpkg-deb -f "$package" Maintainer) ]] || fail "no Maintainer"
[[ -n $(dpkg-deb -f "$package" Description) ]] || fail "no Description"
# dpkg-shlibdeps' versioned dependencies on the C and C++ libraries.
depends=$(dpkg-deb -f "$package" Depends)
[[ -n $depends ]] || fail "the package has no Depends"
for library in libc6 'libstdc\+\+6'; do
  pattern="(^|, )$library \(>= [0-9.]+\)"
  [[ $depends =~ $pattern ]] || fail "Depends is '$depends'"
done

# The package's files against their sources.
dpkg-deb -x "$package" "$work/root"
doc=$work/root/usr/share/doc/tavisel
cmp "$doc/copyright" "$root/doc/copyright" || fail "copyright differs from doc/copyright"
# The copyright file's closing licence paragraph is LICENSE from its permission notice on.
awk '/^License: Expat$/ { text = ""; next } { text = text $0 "\n" } END { printf "%s", text }' \
  "$doc/copyright" | sed 's/^ //; s/^\.$//' >"$work/licence"
sed -n '/^Permission/,$p' "$root/LICENSE" | diff -u - "$work/licence" \
  || fail "the licence text of the copyright file differs from LICENSE"
grep -qx 'Copyright (c) 2026 the tavisel authors' "$root/LICENSE" || fail "LICENSE holder"
grep -qx 'Copyright: 2026 the tavisel authors' "$doc/copyright" || fail "copyright holder"
zcat "$doc/changelog.gz" | cmp - "$root/doc/changelog" || fail "changelog.gz"
zcat "$doc/README.md.gz" | cmp - "$root/README.md" || fail "README.md.gz"
[[ $(dpkg-parsechangelog -l "$root/doc/changelog" -S Version) == 1.1.0 ]] \
  || fail "the changelog does not start with 1.1.0"
zcat "$work/root/usr/share/man/man1/tavisel.1.gz" | cmp - "$root/doc/tavisel.1" \
  || fail "the packaged manual page differs from doc/tavisel.1"
for unit in tavisel@.service tavisel@.timer; do
  cmp "$work/root/usr/lib/systemd/system/$unit" "$root/systemd/$unit" \
    || fail "the packaged $unit differs from systemd/$unit"
done

# The binary: dynamically linked, PIE, bind-now, read-only relocations, stack protector,
# stripped, no compiler notes.
binary=$work/root/usr/bin/tavisel
readelf -lW "$binary" >"$work/segments"
readelf -dW "$binary" >"$work/dynamic"
readelf -SW "$binary" >"$work/sections"
grep -q 'Elf file type is DYN' "$work/segments" || fail "not a position-independent executable"
grep -q 'Requesting program interpreter' "$work/segments" || fail "statically linked"
grep -q 'GNU_RELRO' "$work/segments" || fail "no relro segment"
grep -Eq 'FLAGS_1.*\bNOW\b.*\bPIE\b' "$work/dynamic" || fail "no bind-now PIE flags"
grep -q 'NEEDED.*libc\.so' "$work/dynamic" || fail "not linked against the C library"
readelf --dyn-syms -W "$binary" >"$work/symbols"
grep -q '__stack_chk_fail' "$work/symbols" || fail "no stack protector"
! grep -Eq ' \.(symtab|comment) ' "$work/sections" || fail "symbols or .comment left"

# Install, use and remove. The snapshot holds the folders the package puts files into, dpkg's
# records and every file named after the program in the system's folders (man-db's caches
# too); the package must leave none of it changed. Other programs may change the rest of the
# machine meanwhile.
snapshot() {
  find /usr/bin /usr/lib/systemd/system /usr/share/man/man1 /usr/share/doc /var/lib/dpkg/info \
    -maxdepth 1 \
    -printf '%y %m %u %g %p\n' | sort
  find /usr /etc /opt /var/lib /var/cache -xdev -name '*tavisel*' -printf '%y %p\n' \
    2>/dev/null | sort
}
snapshot >"$work/before"
dpkg -i "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
installed=yes
[[ $(dpkg-query -W -f '${Version}' tavisel) == 1.1.0 ]] || fail "not installed"
[[ -x /usr/bin/tavisel ]] || fail "/usr/bin/tavisel missing after dpkg -i"
[[ $(man -w tavisel) == /usr/share/man/man1/tavisel.1.gz ]] || fail "man -w tavisel"
# At a width other than 80 man-db renders the page without keeping a cat page of it.
MANWIDTH=100 man -P cat tavisel 2>"$work/man.err" >"$work/man.txt" || fail "man tavisel"
grep -q '^SYNOPSIS' "$work/man.txt" || fail "man tavisel shows no SYNOPSIS"
[[ ! -s $work/man.err ]] || fail "man tavisel: $(cat "$work/man.err")"
# The units where systemd finds them, checked by systemd itself (where it is installed), their
# Documentation= key included, which man tavisel now answers (at a width that keeps no cat page).
units=/usr/lib/systemd/system
[[ -f $units/tavisel@.service && -f $units/tavisel@.timer ]] || fail "no units in $units"
if command -v systemd-analyze >/dev/null; then
  if ! out=$(MANWIDTH=100 systemd-analyze verify "$units/tavisel@.service" \
    "$units/tavisel@.timer" 2>&1) || [[ -n $out ]]; then
    fail "systemd-analyze verify of the installed units: $out"
  fi
  echo "systemd-analyze verify: the installed units pass"
else
  echo "systemd-analyze is not installed: the units are not verified here"
fi

# The installed program, from a fresh folder: the usage screen, then one backup run.
mkdir "$work/run"
cd "$work/run"
/usr/bin/tavisel >usage.txt || fail "tavisel (usage screen) ended with $?"
grep -q 'TAVISEL /HISTORY' usage.txt || fail "no usage screen"
[[ -f Tavisel.dat && ! -s Tavisel.dat ]] || fail "the usage screen left no empty Tavisel.dat"
/usr/bin/tavisel 'echo set-@ >run.txt' >/dev/null || fail "tavisel backup run ended with $?"
[[ $(cat run.txt) == set-1 ]] || fail "the backup run did not run its command"
cd "$root"

dpkg -r tavisel >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
installed=no
! dpkg-query -W tavisel >/dev/null 2>&1 || fail "dpkg still knows tavisel after dpkg -r"
snapshot >"$work/after"
diff -u "$work/before" "$work/after" || fail "dpkg -i and dpkg -r left something behind"
echo "package: installed, used, removed without a trace"

# The tarball of the static build, unpacked as the README says, to a fresh prefix.
rm -f "$root"/build-release/tavisel-*.tar.gz
(cd "$root" && cmake --workflow --preset tarball) >"$work/tarball.log" 2>&1 \
  || { tail -n 30 "$work/tarball.log" >&2; fail "cmake --workflow --preset tarball"; }
tarball=$(one_file "$root/build-release/tavisel-1.1.0-Linux-*.tar.gz")
top=$(basename "$tarball" .tar.gz)
tar -tzf "$tarball" | grep -v '/$' | sort >"$work/tarball_files"
for file in bin/tavisel share/doc/tavisel/LICENSE share/doc/tavisel/README.md \
  share/doc/tavisel/doc/{design,development,performance,windows}.md \
  share/doc/tavisel/doc/rotation{,-daily}.svg share/doc/tavisel/doc/tavisel.1 \
  share/man/man1/tavisel.1; do
  echo "$top/$file"
done | sort >"$work/expected_tarball"
diff -u "$work/expected_tarball" "$work/tarball_files" || fail "the tarball's files"
owners=$(tar -tvzf "$tarball" --numeric-owner | awk '{ print $2 }' | sort -u)
[[ $owners == 0/0 ]] || fail "the tarball's entries belong to $owners, not root"
prefix=$work/prefix
mkdir "$prefix"
tar -xzf "$tarball" --strip-components=1 -C "$prefix"
cmp "$prefix/share/doc/tavisel/README.md" "$root/README.md" || fail "the tarball's README"
cmp "$prefix/share/doc/tavisel/LICENSE" "$root/LICENSE" || fail "the tarball's LICENSE"
cmp "$prefix/share/man/man1/tavisel.1" "$root/doc/tavisel.1" || fail "the tarball's page"
# Every link of the shipped pages to a file leads to a file of the unpacked tarball.
links=0
while IFS= read -r page; do
  while IFS= read -r target; do
    [[ -e $(dirname "$page")/$target ]] || fail "${page#"$prefix"/} links $target, not shipped"
    links=$((links + 1))
  done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//; s/#.*//' |
    grep -Ev '^([a-z]+:|$)' || true)
done < <(find "$prefix" -name '*.md')
((links > 0)) || fail "no link found in the tarball's pages"
echo "tarball: the $links links of its pages to files resolve"
readelf -lW "$prefix/bin/tavisel" >"$work/segments"
readelf -SW "$prefix/bin/tavisel" >"$work/sections"
! grep -Eq 'INTERP|DYNAMIC' "$work/segments" || fail "the tarball's binary is not static"
! grep -q ' \.symtab ' "$work/sections" || fail "the tarball's binary is not stripped"
sh "$root/src/driver/smoke_test.sh" "$prefix/bin/tavisel" || fail "the tarball's binary"
MANWIDTH=100 man -l "$prefix/share/man/man1/tavisel.1" >"$work/man.txt" 2>/dev/null \
  || fail "man -l of the tarball's page"
grep -q '^SYNOPSIS' "$work/man.txt" || fail "the tarball's manual page does not render"
echo "tarball: $(basename "$tarball") unpacks to a working static binary"
echo "packaging check passed"
