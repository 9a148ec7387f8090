#!/usr/bin/env bash
# Checks what the Windows zip holds: one folder with tavisel.exe, README.md (doc/windows.md),
# tavisel.txt and LICENSE; texts with CR LF line ends only; links of the README that resolve
# inside the zip, to a file it holds and to a heading of it; and texts that speak of Windows
# alone, with none of the terms, paths and advice of another system.
# Usage: windows_zip_test.sh SOURCE ZIP_FOLDER
set -uo pipefail
source=$1 zips=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

zip=$(compgen -G "$zips/tavisel-*-windows-x86_64.zip") || { echo "FAIL: no zip in $zips"; exit 1; }
(cd "$work" && cmake -E tar xf "$zip") || { echo "FAIL: cannot unpack $zip"; exit 1; }
root=$(basename "$zip" .zip)
files=$(cd "$work" && find . -type f | sort | tr '\n' ' ')
expected="./$root/LICENSE ./$root/README.md ./$root/tavisel.exe ./$root/tavisel.txt "
[[ $files == "$expected" ]] || fail "the zip holds $files, not $expected"
cd "$work/$root" || exit 1

texts=(README.md tavisel.txt LICENSE)
for text in "${texts[@]}"; do
  if grep -q -v $'\r$' "$text" || [[ $(tail -c 2 "$text" | od -An -c | tr -d ' ') != '\r\n' ]]; then
    fail "$text has a line without CR LF"
  fi
done
cmp -s <(tr -d '\r' <README.md) "$source/doc/windows.md" || fail "README.md is not doc/windows.md"

# The README's links: a file of the zip, and a heading of the page that the anchor names, as
# the anchors of headings are made (lower case, punctuation dropped, blanks as hyphens).
anchors() {
  tr -d '\r' <"$1" | sed -n 's/^#\{1,6\} //p' | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}
links=0
while IFS= read -r link; do
  links=$((links + 1))
  target=${link%%#*} anchor=""
  [[ $link == *'#'* ]] && anchor=${link#*#}
  [[ -z $target ]] && target=README.md
  if [[ $target == *:* || ! -f $target ]]; then
    fail "README.md links $link, which the zip does not hold"
  elif [[ -n $anchor ]] && ! anchors "$target" | grep -qx -- "$anchor"; then
    fail "README.md links $link, a heading that $target does not have"
  fi
done < <(tr -d '\r' <README.md | grep -o '\](\([^)]*\))' | sed 's/^](//; s/)$//')
((links > 0)) || fail "README.md holds no link to check"

# Windows' own terms are there; those of another system are not.
grep -q '"%COMSPEC%" /D /S /C' tavisel.txt || fail "tavisel.txt does not name the interpreter"
grep -q 'schtasks' tavisel.txt || fail "tavisel.txt does not name schtasks"
foreign='/bin/sh|crontab|\bcron\b|flock|systemd|journalctl|\bSIG[A-Z]+|signal|/dev/|FIFO|symbolic link'
foreign+='|mountpoint|/home/|/usr/|/mnt/|~/|Debian|Linux|POSIX|128 plus|143|single quote|-/D'
foreign+="|descriptor|\\\$COMSPEC|\\brm -|\\btar -|rsync|'tavisel"
for text in README.md tavisel.txt; do
  if tr -d '\r' <"$text" | grep -n -i -E "$foreign" >"$work/foreign"; then
    fail "$text speaks of another system:"$'\n'"$(cat "$work/foreign")"
  fi
done
((failed)) || echo "ok: the zip holds ${texts[*]} and tavisel.exe, in Windows terms alone"
exit $failed
