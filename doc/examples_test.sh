#!/usr/bin/env bash
# Runs the commands and examples of README.md and doc/tavisel.1 as they are written there, each in
# a folder of its own, and checks that each does what the text says. Every example is first looked
# up in the text, so an example that changes there fails here until the check follows it.
# Usage: doc/examples_test.sh PATH_TO_TAVISEL PATH_TO_FIXED_CLOCK_BUILD
# The second program is the test build whose clock stands at TAVISEL_TEST_CLOCK; the dated
# sessions run it under the name tavisel.
# Backquotes in single quotes are Markdown here, and the names that ls lists are plain.
# shellcheck disable=SC2016,SC2012
set -uo pipefail

if (($# != 2)); then
  echo "usage: $0 PATH_TO_TAVISEL PATH_TO_FIXED_CLOCK_BUILD" >&2
  exit 2
fi
tavisel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fixed_clock=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
build=$(dirname "$tavisel")
root=$(cd "$(dirname "$0")/.." && pwd)
readme=$root/README.md
page=$root/doc/tavisel.1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The examples call the program by its name, as a user who installed it does.
mkdir "$work/bin" "$work/dated-bin"
ln -s "$tavisel" "$work/bin/tavisel"
ln -s "$fixed_clock" "$work/dated-bin/tavisel"
export PATH="$work/bin:$PATH"
# dated TIME COMMAND...: the command, with tavisel's clock standing at TIME.
dated() {
  local when=$1
  shift
  PATH="$work/dated-bin:$PATH" TAVISEL_TEST_CLOCK=$when "$@"
}
export TZ=UTC LC_ALL=C
unset COMSPEC AT

passed=0
failed=0
skipped=0
pass() { passed=$((passed + 1)); }
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}
skip() {
  echo "skipped: $*"
  skipped=$((skipped + 1))
}
# check DESCRIPTION COMMAND...: the command's success is the check.
check() {
  local what=$1
  shift
  if "$@"; then pass; else fail "$what"; fi
}

readme_text=$(cat "$readme")
page_raw=""
# Bold and underlined letters come as letter, backspace, letter; only the last one is kept.
if command -v mandoc >/dev/null; then
  page_raw=$(mandoc -Tascii "$page" | sed 's/.\x08//g')
elif command -v groff >/dev/null; then
  page_raw=$(groff -mandoc -Tascii -P-c "$page" 2>/dev/null | sed 's/.\x08//g')
fi
# Running text wraps anywhere, so phrases are looked up with every run of white space as one blank.
page_flat=$(printf '%s' "$page_raw" | tr '\n\t' '  ' | tr -s ' ')

contains() { [[ $1 == *"$2"* ]]; }
matches() { [[ $1 =~ $2 ]]; }
# in_readme TEXT: the README holds TEXT as it stands.
in_readme() {
  if contains "$readme_text" "$1"; then pass; else fail "README.md lacks: $1"; fi
}
# in_page TEXT: the rendered manual page holds TEXT, white space aside.
in_page() {
  if [[ -z $page_raw ]]; then
    skip "no mandoc or groff to render the manual page for: $1"
    return
  fi
  local flat
  flat=$(printf '%s' "$1" | tr '\n\t' '  ' | tr -s ' ')
  if contains "$page_flat" "$flat"; then pass; else fail "tavisel.1 lacks: $1"; fi
}
in_both() {
  in_readme "$1"
  in_page "$1"
}

# fresh: a new folder with a docs folder of two files and an empty backup folder.
fresh() {
  local dir
  dir=$(mktemp -d "$work/example.XXXXXX")
  mkdir "$dir/docs" "$dir/backup"
  echo a >"$dir/docs/a.txt"
  echo b >"$dir/docs/b.txt"
  printf '%s' "$dir"
}

# run DIR COMMAND: runs a documented command line in DIR as a shell runs it, output without CRs.
run() {
  (cd "$1" && bash -c "$2" 2>&1) | tr -d '\r'
}

# session DIR COMMAND [TIME]: the README shows "$ COMMAND" followed by exactly what it prints,
# up to the end of the block or the next command.
session() {
  local dir=$1 command=$2 when=${3:-} output
  if [[ -n $when ]]; then
    output=$(cd "$dir" && dated "$when" bash -c "$command" 2>&1 | tr -d '\r')
  else
    output=$(run "$dir" "$command")
  fi
  if contains "$readme_text" "\$ $command"$'\n'"$output"$'\n```' ||
    contains "$readme_text" "\$ $command"$'\n'"$output"$'\n$ '; then
    pass
  else
    fail "README.md does not show what '$command' prints:"$'\n'"$output"
  fi
}

# control_record DIR POSITION: the state file's rotation position, as a run leaves it.
control_record() {
  printf 'v1.1 %-5s' " $2" | dd of="$1/Tavisel.dat" conv=notrunc status=none
}

quick_start() {
  local dir
  dir=$(fresh)
  mkdir "$dir/build"
  ln -s "$tavisel" "$dir/build/tavisel"
  in_readme "cmake --workflow --preset default"
  session "$dir" "build/tavisel 'echo backing up to /mnt/backup/set-@/'"
}

# The runs of the backup-run, history and state-file sections, on four days of December 2026.
documented_day() {
  local dir template='rm -rf backup/set-@ && cp -a docs backup/set-@'
  dir=$(fresh)
  in_both "tavisel '$template'"
  for when in '2026-12-19 21:30:00' '2026-12-20 10:00:00' '2026-12-22 00:59:00'; do
    (cd "$dir" && dated "$when" tavisel "$template" >/dev/null)
  done
  session "$dir" "tavisel '$template'" '2026-12-22 09:00:00'
  in_page 'Last Code was at 00:59 on 22/12/26'
  in_page 'Command is "rm -rf backup/set-4 && cp -a docs backup/set-4"'
  check "four copies, each of docs alone" \
    test "$(cd "$dir/backup" && find . | sort | tr '\n' ' ')" = \
    ". ./set-1 ./set-1/a.txt ./set-1/b.txt ./set-2 ./set-2/a.txt ./set-2/b.txt ./set-3 \
./set-3/a.txt ./set-3/b.txt ./set-4 ./set-4/a.txt ./set-4/b.txt "
  check "record 3 never written: ten zero bytes before the report" \
    test "$(dd if="$dir/Tavisel.dat" bs=10 skip=2 count=1 status=none | od -An -tx1 | tr -d ' \n')" \
    = 00000000000000000000

  session "$dir" 'tavisel /history' '2026-12-22 10:15:00'
  local line
  for line in 'Backup 4 at 09:00 on 22/12/26 is 1 Hour Old' \
    'Backup 3 at 00:59 on 22/12/26 is 9 Hours Old' 'Backup 2 at 10:00 on 20/12/26 is 2 Days Old' \
    'Backup 1 at 21:30 on 19/12/26 is 3 Days Old'; do
    in_page "              $line"
  done
  session "$dir" "fold -w10 Tavisel.dat | awk '{ printf \"%2d |%s|\\n\", NR, \$0 }'"
  check "the report left 120 bytes" test "$(wc -c <"$dir/Tavisel.dat")" -eq 120

  # A target that comes back holds the new copy alone; a plain cp would nest it.
  echo stale >"$dir/backup/set-1/stale.txt"
  control_record "$dir" 200
  (cd "$dir" && tavisel "$template" >/dev/null)
  check "a reused target holds this copy alone" \
    test "$(ls "$dir/backup/set-1" | tr '\n' ' ')" = "a.txt b.txt "
  in_readme 'a plain `cp -a docs backup/set-@` would copy into the old copy as `backup/set-4/docs`'
  control_record "$dir" 3
  (cd "$dir" && tavisel 'cp -a docs backup/set-@' >/dev/null)
  check "a plain cp into a reused target nests the copy" test -f "$dir/backup/set-4/docs/a.txt"
}

archives() {
  local dir
  dir=$(fresh)
  in_both "tavisel 'tar -czf backup/docs-@.tar.gz docs'"
  run "$dir" "tavisel 'tar -czf backup/docs-@.tar.gz docs'" >/dev/null
  run "$dir" "tavisel 'tar -czf backup/docs-@.tar.gz docs'" >/dev/null
  check "tar: archives 1 and 2 hold docs" \
    test "$(tar -tzf "$dir/backup/docs-2.tar.gz" | sort | tr '\n' ' ')" = \
    "docs/ docs/a.txt docs/b.txt "
  check "tar: archive 1 made first" test -f "$dir/backup/docs-1.tar.gz"

  dir=$(fresh)
  local quoted="tavisel 'tar -czf backup/docs-@.tar.gz docs 2>errors.txt'"
  in_both "$quoted"
  run "$dir" "$quoted" >/dev/null
  check "one quoted word: the interpreter did the redirection" test -f "$dir/errors.txt"
  check "one quoted word: the archive" test -f "$dir/backup/docs-1.tar.gz"
}

mirrors() {
  local dir local_mirror="tavisel 'rsync -a --delete docs/ backup/set-@/'"
  in_both "$local_mirror"
  if command -v rsync >/dev/null; then
    dir=$(fresh)
    run "$dir" "$local_mirror" >/dev/null
    echo stale >"$dir/backup/set-1/stale.txt"
    control_record "$dir" 200
    run "$dir" "$local_mirror" >/dev/null
    check "rsync: a reused mirror matches docs" \
      test "$(ls "$dir/backup/set-1" | tr '\n' ' ')" = "a.txt b.txt "
  else
    skip "rsync is not installed: $local_mirror"
  fi

  # No remote machine here: an rsync that tells what it was given shows what the target became.
  mkdir -p "$work/fake-rsync"
  printf '#!/bin/sh\nprintf "rsync got:"; printf " %%s" "$@"; echo\n' >"$work/fake-rsync/rsync"
  chmod +x "$work/fake-rsync/rsync"
  local remote
  for remote in "tavisel 'rsync -a --delete docs/ backuphost:/backup/set-@/'" \
    "tavisel 'rsync -a docs/ backuphost:/backup/set-@/'" \
    "AT=@ tavisel 'rsync -a docs/ me\${AT}host:/backup/set-@/'"; do
    in_both "$remote"
  done
  dir=$(fresh)
  check "rsync to the host alias" contains \
    "$(PATH="$work/fake-rsync:$PATH" run "$dir" "tavisel 'rsync -a docs/ backuphost:/backup/set-@/'")" \
    "rsync got: -a docs/ backuphost:/backup/set-1/"
  check "AT=@ keeps the @ of me@host" contains \
    "$(PATH="$work/fake-rsync:$PATH" run "$dir" "AT=@ tavisel 'rsync -a docs/ me\${AT}host:/backup/set-@/'")" \
    "rsync got: -a docs/ me@host:/backup/set-2/"
  session "$(fresh)" "AT=@ tavisel 'echo rsync -a docs/ me\${AT}host:/backup/set-@/'"

  local alias=$'Host backuphost\n    HostName host.example.org\n    User me'
  in_readme "$alias"
  in_page "$alias"
  if command -v ssh >/dev/null; then
    printf '%s\n' "$alias" >"$work/ssh_config"
    local resolved
    resolved=$(ssh -G -F "$work/ssh_config" backuphost 2>/dev/null)
    check "ssh alias: user me" contains "$resolved" $'\nuser me\n'
    check "ssh alias: host name" contains "$resolved" $'\nhostname host.example.org\n'
  else
    skip "ssh is not installed: the host alias of ~/.ssh/config"
  fi
}

quoting() {
  local dir
  dir=$(fresh)
  mkdir "$dir/My Documents"
  echo m >"$dir/My Documents/m.txt"
  session "$dir" 'tavisel cp -a "My Documents" backup/set-@'
  check "several words: the copy with a blank in its name" test -f "$dir/backup/set-1/m.txt"
  in_page "tavisel cp -a \"My Documents\" backup/set-@"
  in_page "cp -a 'My Documents' backup/set-1"
  session "$(fresh)" "tavisel printf '%s|' 'a b' \"it's\" @"
  in_readme "(\`'\` itself as \`'\\''\`, an"$'\n'"empty word as \`''\`)"
  check "an empty word comes back as ''" contains \
    "$(run "$(fresh)" "tavisel echo ''")" "Command is \"echo ''\""
  in_readme "letters, digits and \`@ % + = : , . / _ -\`"
  in_page "letters, digits and"
  in_page "@%+=:,./_-"
}

crontab_line() {
  local line="30 1 * * * cd ~/backup && tavisel 'tar -czf docs-@.tgz -C ~ docs' >>log"
  in_both "$line"
  # Cron runs what follows the five time fields with /bin/sh and HOME set.
  local command=${line#* * * * * } home=$work/cron-home
  mkdir -p "$home/backup" "$home/docs"
  echo d >"$home/docs/d.txt"
  (cd / && HOME=$home sh -c "$command")
  (cd / && HOME=$home sh -c "$command")
  check "cron: second archive of docs" \
    test "$(tar -tzf "$home/backup/docs-2.tgz" | sort | tr '\n' ' ')" = "docs/ docs/d.txt "
  check "cron: the state file in ~/backup" test -s "$home/backup/Tavisel.dat"
  check "cron: the log" contains "$(tr -d '\r' <"$home/backup/log")" \
    'Command is "tar -czf docs-1.tgz -C ~ docs"'
}

long_commands() {
  in_both "124 bytes"
  in_readme "tavisel 'sh backup.sh @'"
  local dir
  dir=$(fresh)
  printf 'echo "code $1"\n' >"$dir/backup.sh"
  check "a script takes the code" contains "$(run "$dir" "tavisel 'sh backup.sh @'")" $'\ncode 1'
  local fill
  fill=$(printf '%0119d' 0)
  check "124 bytes run" contains "$(run "$dir" "tavisel 'echo $fill'")" $'\n'"$fill"
  local output status
  output=$(cd "$dir" && tavisel "echo x$fill")
  status=$?
  check "125 bytes fail with 5" test "$status" -eq 5
  check "125 bytes run nothing" test "$(printf '%s' "$output" | tr -d '\r' | grep -c "^x$fill\$")" -eq 0
  check "125 bytes: the report" contains "$output" "Illegal function call in module TAVISEL  at address"
}

exit_status() {
  local dir
  dir=$(fresh)
  session "$dir" "tavisel 'tar -czf backup/docs-@.tar.gz no-such-folder' >/dev/null 2>&1; echo \$?"
  session "$dir" "tavisel 'kill -TERM \$\$' >/dev/null; echo \$?"
  local guarded="tavisel 'tar -czf backup/docs-@.tar.gz docs' >/dev/null || echo \"backup failed\" >&2"
  in_readme "$guarded"
  check "a good backup says nothing" test -z "$(run "$dir" "$guarded")"
  rm -r "$dir/docs"
  check "a failed backup is told" contains "$(run "$dir" "$guarded")" "backup failed"
  local mode
  for mode in /history /HISTORY ''; do
    (cd "$dir" && tavisel $mode >/dev/null)
    check "exit status 0 of '$mode'" test $? -eq 0
  done
  check "/HISTORY with a trailing blank is a template" contains \
    "$(cd "$dir" && COMSPEC=/bin/true tavisel '/HISTORY ' | tr -d '\r')" 'Command is "/HISTORY "'
}

interpreter() {
  in_readme '(`COMSPEC=/bin/bash`, not `COMSPEC=bash`)'
  in_page 'its value is not looked up in PATH'
  local dir output
  dir=$(fresh)
  output=$(cd "$dir" && COMSPEC=/bin/bash tavisel 'echo "bash $BASH_VERSION"' | tr -d '\r')
  check "COMSPEC=/bin/bash runs bash" matches "$output" $'\nbash [0-9]'
  (cd "$dir" && COMSPEC=bash tavisel 'echo hi' >/dev/null)
  check "COMSPEC=bash is not looked up in PATH: 5" test $? -eq 5
  check "without COMSPEC: /bin/sh -c" contains "$(run "$dir" "tavisel 'echo \$0 \$1'")" \
    $'\n/bin/sh'

  # Ctrl-C sends SIGINT to the whole foreground group: the command ends, tavisel reports it.
  in_readme 'Ctrl-C ends the command, and `tavisel` ends with its status'
  (cd "$dir" && exec setsid tavisel 'sleep 5' >/dev/null) &
  local pid=$!
  sleep 0.5
  kill -INT -- "-$pid" 2>/dev/null
  wait "$pid"
  check "SIGINT to the group: 128 + 2" test $? -eq 130
}

# The rotation figures, counted from 201 runs of the program itself.
rotation() {
  local dir codes
  dir=$(fresh)
  codes=$(cd "$dir" && for _ in $(seq 201); do COMSPEC=/bin/true tavisel @; done |
    tr -d '\r' | sed -n 's/^Command is "\(.\)"$/\1/p' | tr -d '\n')
  check "201 runs give 201 codes" test "${#codes}" -eq 201
  check "run 201 takes the code of run 1" test "${codes:200:1}" = "${codes:0:1}"
  local table=${codes:0:200} rows="" k
  for ((k = 0; k < 200; k += 20)); do
    rows+="${table:k:5} ${table:k+5:5} ${table:k+10:5} ${table:k+15:5}"$'\n'
  done
  in_readme $'```\n'"$rows"'```'
  local figures
  figures=$(awk -v t="$table" '
    BEGIN {
      n = length(t)
      for (i = 1; i <= n; i++) count[substr(t, i, 1)]++
      shortest = n; longest = 0
      for (i = 1; i <= n; i++) {
        c = substr(t, i, 1); g = 1
        while (substr(t, (i + g - 1) % n + 1, 1) != c) g++
        if (g < shortest) shortest = g
        if (g > longest) longest = g
      }
      fewest = n; most = 0
      for (c in count) { if (count[c] < fewest) fewest = count[c]; if (count[c] > most) most = count[c] }
      # Walk two turns; from the second on every code has been used.
      used = 0; all_at = 0
      lo_old = 3 * n; hi_old = 0; lo_recent = 10; hi_recent = 0
      for (r = 1; r <= 2 * n; r++) {
        c = substr(t, (r - 1) % n + 1, 1)
        if (!(c in last)) { used++; if (used == 10) all_at = r }
        last[c] = r
        if (r <= n) continue
        oldest = 0; split("", age_seen)
        for (d in last) { a = r - last[d]; age_seen[a] = 1; if (a > oldest) oldest = a }
        recent = 0; while (recent in age_seen) recent++
        if (oldest < lo_old) lo_old = oldest; if (oldest > hi_old) hi_old = oldest
        if (recent < lo_recent) lo_recent = recent; if (recent > hi_recent) hi_recent = recent
        if (r == 2 * n) { s = ""; for (a = 0; a <= oldest; a++) if (a in age_seen) s = s " " a; at200 = s }
      }
      printf "codes %d each %d to %d; back after %d to %d; all from %d; oldest %d to %d; recent %d to %d; after 200:%s\n",
        length(count), fewest, most, shortest, longest, all_at, lo_old, hi_old, lo_recent, hi_recent, at200
    }')
  check "rotation figures: $figures" test "$figures" = \
    "codes 10 each 20 to 20; back after 4 to 55; all from 55; oldest 35 to 54; recent 4 to 6; after 200: 0 1 2 3 4 5 10 15 20 40"
  in_readme "Every code is used 20 times in 200 runs."
  in_readme "Every code comes back after at least 4 and at most 55 runs."
  in_readme "All ten codes are in use from run 55 on."
  in_readme "the copies of the last 4 to 6 runs are always there, and the oldest of the ten
  copies is always between 35 and 54 runs old; after run 200, for example, the ten copies are 0,
  1, 2, 3, 4, 5, 10, 15, 20 and 40 runs old."
  in_page "every code is used 20 times, and every code comes back after at least 4 and at most 55 runs"
  in_page "All ten codes are in use from run 55 on; from then on the copies of the last 4 to 6 runs are always there, and the oldest copy is between 35 and 54 runs old."

  # Each block: four codes begin every group, four others end one group each.
  local block_ok=yes group fours ends
  for ((k = 0; k < 200; k += 20)); do
    fours=${table:k:4}
    ends=""
    for ((group = 0; group < 4; group++)); do
      [[ ${table:k+group*5:4} == "$fours" ]] || block_ok=no
      ends+=${table:k+group*5+4:1}
    done
    [[ $(printf '%s' "$fours$ends" | fold -w1 | sort -u | wc -l) -eq 8 ]] || block_ok=no
  done
  check "four codes in every group of a block, four once per block" test $block_ok = yes
}

state_file_and_errors() {
  local dir output
  dir=$(fresh)
  (cd "$dir" && tavisel >/dev/null)
  check "the usage screen leaves an empty Tavisel.dat" test -f "$dir/Tavisel.dat" -a ! -s "$dir/Tavisel.dat"
  in_both "the usage screen included"
  check "redirected output ends its lines in CR LF" \
    test "$(cd "$dir" && tavisel | head -c 2 | od -An -c | tr -d ' ')" = '\r\n'

  in_readme 'other refused writes, such as a
closed pipe or a full disk, lose the bytes and the run goes on, so the command still runs.'
  dir=$(fresh)
  (cd "$dir" && tavisel 'echo ran >ran.txt' >/dev/full)
  check "output to a full disk: still 0" test $? -eq 0
  check "output to a full disk: the command ran" test "$(cat "$dir/ran.txt")" = ran

  # The deleted folder of the Errors section.
  mkdir "$work/gone"
  local status
  output=$(cd "$work/gone" && rmdir "$work/gone" && tavisel)
  status=$?
  output=$(printf '%s' "$output" | tr -d '\r')
  in_readme $'$ tavisel\n\nPath not found in module TAVISEL  at address '
  in_readme $'$ echo $?\n76\n'
  check "deleted folder: 76" test "$status" -eq 76
  check "deleted folder: only the report" \
    test "$(printf '%s' "$output" | sed 's/address [0-9A-F]\{4\}:[0-9A-F]\{4\}$/address L/')" = \
    $'\nPath not found in module TAVISEL  at address L'

  dir=$(fresh)
  mkdir "$dir/Tavisel.dat"
  (cd "$dir" && tavisel >/dev/null)
  check "EISDIR at open: 75" test $? -eq 75

  in_readme 'a state file that is a link to `/dev/full` shows it'
  dir=$(fresh)
  ln -s /dev/full "$dir/Tavisel.dat"
  output=$(cd "$dir" && tavisel 'echo ran')
  status=$?
  check "/dev/full: 61" test "$status" -eq 61
  check "/dev/full: Disk full, nothing run" contains "$(printf '%s' "$output" | tr -d '\r')" \
    $'Tavisel Backups v1.1 - 3rd Nov 92\n\n\nDisk full in module'

  in_readme 'A file you may only read
therefore opens, and its first write fails with `EBADF`: error 75.'
  dir=$(fresh)
  : >"$dir/Tavisel.dat"
  chmod 444 "$dir/Tavisel.dat"
  local as_reader=() program=$tavisel
  if ((EUID == 0)); then
    if ! command -v setpriv >/dev/null; then
      skip "root without setpriv: the read-only state file"
      return
    fi
    # Root may write any file, so an unprivileged user runs a copy that it can reach.
    program=$dir/tavisel-copy
    cp "$tavisel" "$program"
    chmod 755 "$work" "$dir" "$program"
    as_reader=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  fi
  output=$(cd "$dir" && "${as_reader[@]}" "$program" /history)
  status=$?
  check "read-only file: 75 at the first write" test "$status" -eq 75
  check "read-only file: opens, header first" contains "$(printf '%s' "$output" | tr -d '\r')" \
    $'Last Code was at 00:00 on 01/01/72\n\n\nPath/File access error'
}

install_rule() {
  in_readme "cmake --install build --prefix ~/.local"
  if ! command -v cmake >/dev/null || [[ ! -f $build/cmake_install.cmake ]]; then
    skip "no cmake or no build folder: cmake --install"
    return
  fi
  local home=$work/install-home
  mkdir -p "$home"
  (cd "$(dirname "$build")" && HOME=$home bash -c \
    "cmake --install $(basename "$build") --prefix ~/.local" >/dev/null)
  check "install: exactly the program and its page" \
    test "$(cd "$home/.local" && find . -type f | sort | tr '\n' ' ')" = \
    "./bin/tavisel ./share/man/man1/tavisel.1 "
  if command -v man >/dev/null; then
    check "man -l renders the page" contains \
      "$(MANWIDTH=80 man -l "$home/.local/share/man/man1/tavisel.1" 2>/dev/null)" "SYNOPSIS"
  fi
  in_readme "cd build-release && cpack -G DEB"
  skip "cpack -G DEB, dpkg -i and dpkg -r change the machine: doc/packaging-check.sh runs them"
}

quick_start
documented_day
archives
mirrors
quoting
crontab_line
long_commands
exit_status
interpreter
rotation
state_file_and_errors
install_rule

echo "documented examples: $passed passed, $failed failed, $skipped skipped"
((failed == 0))
