#!/usr/bin/env bash
# Runs the examples of doc/windows.md under wine, each line as typed at a Command
# Prompt (typed_at_cmd: cmd /d /s /c with the line exactly), and compares what they print with
# what the page shows.
# Usage: doc/windows_examples_test.sh WINE64 BUILD_FOLDER ZIP_FOLDER
#
# A fenced block whose first line starts with a prompt ("D:\backup> ") is a session: each prompt
# line is a command, run in the prompt's folder, and the lines after it up to the next prompt
# are the first lines it prints (a command such as xcopy may print more of its own). The lines
# of any other block are commands run in D:\backup, each of which must end with status 0. Each
# block gets a new D:\backup and E:, folders of this test mapped as wine's drives, and
# C:\Users\me\Documents holds one file. Commands find tavisel in the build folder, except one
# that sets PATH, which must find it in the zip unpacked to C:\Tools. A schtasks line runs the
# stand-in from the build folder, which shows its arguments and runs the task's command at
# once: the task's command must arrive whole, and its log must hold the run. Wine's robocopy is
# a stub, so a batch file that copies with xcopy and ends as robocopy does stands in for it.
set -uo pipefail
if (($# != 3)); then
  echo "usage: $0 WINE64 BUILD_FOLDER ZIP_FOLDER" >&2
  exit 2
fi
wine=$1 build=$2 zips=$3
page=$(cd "$(dirname "$0")" && pwd)/windows.md
prefix=${WINEPREFIX:?the wine prefix}
work=$(mktemp -d)
failed=0
cleanup() {
  rm -f "$prefix/dosdevices/d:" "$prefix/dosdevices/e:"
  rm -rf "$work" "$prefix/drive_c/Tools"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  failed=1
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

ln -sfn "$work/d" "$prefix/dosdevices/d:"
ln -sfn "$work/e" "$prefix/dosdevices/e:"
rm -rf "$prefix/drive_c/Tools"
mkdir -p "$prefix/drive_c/users/me/Documents" "$prefix/drive_c/Tools"
printf 'notes\r\n' >"$prefix/drive_c/users/me/Documents/notes.txt"
zip=$(compgen -G "$zips/tavisel-*-windows-x86_64.zip") || fail "no zip in $zips"
(cd "$prefix/drive_c/Tools" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"

new_drives() {
  rm -rf "$work/d" "$work/e"
  mkdir -p "$work/d/backup" "$work/e"
  cp "$build/schtasks_stand_in.exe" "$work/d/backup/schtasks.exe"
  # Wine's robocopy is a stub that fails with 16: this one copies, and ends with 1 when it
  # copied files, as robocopy does.
  printf '%s\r\n' '@xcopy /e /i /q /y %1 %2 >nul' '@if errorlevel 1 exit /b 16' '@exit /b 1' \
    >"$work/d/backup/robocopy.cmd"
}

# run FOLDER LINE: runs the line; its output (CRs removed) in $output, its status in $status.
run() {
  local folder=$1 line=$2
  printf '%s\n' "$line" >"$work/line.txt"
  local -a path_entry=("WINEPATH=$(windows_path "$build")")
  [[ $line == *"set PATH="* ]] && path_entry=(-u WINEPATH)
  output=$(env "${path_entry[@]}" "$wine" "$build/typed_at_cmd.exe" "$folder" \
    "$(windows_path "$work/line.txt")" 2>&1 | tr -d '\r')
  status=${PIPESTATUS[0]}
}

# The schtasks line: the task's command arrives as one argument, the text inside its quotes,
# runs with its last result 0, and its log holds the run.
check_task() {
  local line=$1 task
  task=${line#*/tr \"}
  task=${task%\"}
  [[ $output == *"argument 9: $task"* ]] || fail "schtasks got the task otherwise: $output"
  [[ $output == *"last result: 0"* ]] || fail "the task's last result: $output"
  local log
  log=$(tr -d '\r' <"$work/d/backup/log.txt" 2>/dev/null)
  [[ $log == *'Command is "'* ]] || fail "the task's log holds no run: $log"
}

run_block() {
  local -a lines=("$@")
  local prompt='^([A-Z]:\\[^>]*)> (.*)$'
  new_drives
  if [[ ! ${lines[0]} =~ $prompt ]]; then
    local line
    for line in "${lines[@]}"; do
      run 'D:\backup' "$line"
      ((status == 0)) || fail "status $status: $line"$'\n'"$output"
      [[ $line == schtasks* ]] && check_task "$line"
      ((failed)) || echo "ok: $line"
    done
    return
  fi
  local i=0
  while ((i < ${#lines[@]})); do
    [[ ${lines[i]} =~ $prompt ]] || { fail "not a prompt: ${lines[i]}"; return; }
    local folder=${BASH_REMATCH[1]} command=${BASH_REMATCH[2]} expected=""
    for ((i++; i < ${#lines[@]}; i++)); do
      [[ ${lines[i]} =~ $prompt ]] && break
      expected+=${lines[i]}$'\n'
    done
    run "$folder" "$command"
    if [[ $output$'\n' != "$expected"* ]]; then
      fail "$command"$'\n'"shows:"$'\n'"$expected"$'\n'"prints:"$'\n'"$output"
    else
      echo "ok: $command"
    fi
  done
}

# The fenced blocks of the page; the build's own commands run on Linux.
section=$(<"$page")
blocks=0
block=()
in_block=0
while IFS= read -r line; do
  if [[ $line == '```'* ]]; then
    if ((in_block)) && [[ ${block[0]} != cmake* ]]; then
      run_block "${block[@]}"
      blocks=$((blocks + 1))
    fi
    in_block=$((!in_block))
    block=()
  elif ((in_block)); then
    block+=("$line")
  fi
done <<<"$section"
((blocks > 0)) || fail "no Windows example found in $page"
echo "$blocks blocks of Windows examples"
exit $failed
