#!/usr/bin/env bash
# Runs the examples of doc/windows.md under wine, each line as typed at a Command Prompt
# (typed_at_cmd: cmd /d /s /c with the line exactly), and compares what they print with what the
# page shows; then the templates of the help and of the zip's manual. Every example runs twice:
# with stand-ins that copy, and with stand-ins that end as a crashed program does.
# Usage: doc/windows_examples_test.sh WINE64 BUILD_FOLDER ZIP_FOLDER
#
# A fenced block whose first line starts with a prompt ("D:\backup> ") is a session: each prompt
# line is a command, run in the prompt's folder, and the lines after it up to the next prompt
# are the first lines it prints (a command such as xcopy may print more of its own). The lines
# of any other block are commands run in D:\backup, each of which must end with status 0. A
# block whose fence names a file after its language ("```bat D:\backup\nightly.cmd") is that
# file's text, written before the next block runs. Each block gets a new D:\backup and E:,
# folders of this test mapped as wine's drives; C:\Users\me\Documents, My Documents, My Pictures
# and C:\Data hold one file each. Commands find tavisel in the build folder, except one that
# sets PATH, which must find it in the zip unpacked to C:\Tools. A schtasks line runs the
# stand-in from the build folder, which shows its arguments and runs the task's command at once:
# the task's command must arrive whole, and its log must hold the run. Wine's robocopy is a stub,
# so a batch file that copies with xcopy and ends as robocopy does stands in for it.
#
# After a block, every state file that it made must list a complete copy. Then the block runs
# again with robocopy, xcopy and scp standing in as programs that crash (status 0xC0000005):
# where one of them ran, no state file may list a copy.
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
  rm -rf "$work" "$prefix/drive_c/Tools" "$prefix/drive_c/Data"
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
for folder in users/me/Documents "users/me/My Documents" "users/me/My Pictures" Data Tools; do
  mkdir -p "$prefix/drive_c/$folder"
  [[ $folder == Tools ]] || printf 'notes\r\n' >"$prefix/drive_c/$folder/notes.txt"
done
zip=$(compgen -G "$zips/tavisel-*-windows-x86_64.zip") || fail "no zip in $zips"
(cd "$prefix/drive_c/Tools" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
manual=$(compgen -G "$prefix/drive_c/Tools/tavisel-*/tavisel.txt") || fail "no tavisel.txt in $zip"

# The stand-ins of the two runs of a block, found on PATH before the system's programs. Wine's
# robocopy is a stub that fails with 16: this one copies, and ends with 1 when it copied files,
# as robocopy does.
mkdir -p "$work/copying" "$work/crashing"
printf '%s\r\n' '@xcopy /e /i /q /y %1 %2 >nul' '@if %errorlevel% neq 0 exit /b 16' '@exit /b 1' \
  >"$work/copying/robocopy.cmd"
for program in robocopy xcopy scp; do cp "$build/stand_in.exe" "$work/crashing/$program.exe"; done
stand_ins=copying

declare -A pending_files=()
new_drives() {
  rm -rf "$work/d" "$work/e" "$work/ran.txt"
  mkdir -p "$work/d/backup" "$work/e"
  cp "$build/schtasks_stand_in.exe" "$work/d/backup/schtasks.exe"
  local name path
  for name in "${!pending_files[@]}"; do
    path=${name/#D:/$work/d}
    path=${path//\\//}
    printf '%s' "${pending_files[$name]}" >"$path"
  done
}

# run FOLDER LINE: runs the line; its output (CRs removed) in $output, its status in $status.
run() {
  local folder=$1 line=$2
  printf '%s\n' "$line" >"$work/line.txt"
  local -a path_entry=("WINEPATH=$(windows_path "$work/$stand_ins");$(windows_path "$build")")
  [[ $line == *"set PATH="* ]] && path_entry=(-u WINEPATH)
  output=$(env "${path_entry[@]}" TAVISEL_STAND_IN_LOG="$(windows_path "$work/ran.txt")" \
    TAVISEL_STAND_IN_STATUS=0xC0000005 \
    "$wine" "$build/typed_at_cmd.exe" "$folder" "$(windows_path "$work/line.txt")" 2>&1 </dev/null |
    tr -d '\r')
  status=${PIPESTATUS[0]}
}

# The codes that the state file of FOLDER (a folder of this test) lists as complete copies.
listed() {
  (cd "$1" && "$wine" "$build/tavisel.exe" --list 2>/dev/null </dev/null | tr -d '\r' | cut -f 1 |
    tr '\n' ' ')
}

state_files() { find "$work/d" "$work/e" -name Tavisel.dat -printf '%h\n' | sort; }

# After the run with the stand-ins that copy: the block made a state file, if any, with a copy.
check_copies() {
  local what=$1 folder
  while IFS= read -r folder; do
    [[ -n $(listed "$folder") ]] || fail "$what: no complete copy in ${folder#"$work"/}"
  done < <(state_files)
}

# After the run with the stand-ins that crash: where one ran, no state file lists a copy.
check_no_copies() {
  local what=$1 folder codes
  if [[ ! -s $work/ran.txt ]]; then
    echo "ok: $what runs no copying program"
    return
  fi
  while IFS= read -r folder; do
    codes=$(listed "$folder")
    [[ -z $codes ]] || fail "$what: a crashed copy is listed in ${folder#"$work"/}: code $codes"
  done < <(state_files)
  ((failed)) || echo "ok: $what: a crashed copy is listed nowhere"
}

# The schtasks line: the task's command arrives as one argument, the text of /tr as cmd hands
# it over, runs with its last result 0, and its log holds the run.
check_task() {
  local line=$1 task
  task=${line#*/tr }
  if [[ $task == \"* ]]; then
    task=${task#\"}
    task=${task%\"}
  fi
  [[ $output == *"argument 9: $task"* ]] || fail "schtasks got the task otherwise: $output"
  [[ $output == *"last result: 0"* ]] || fail "the task's last result: $output"
  local log
  log=$(tr -d '\r' <"$work/d/backup/log.txt" 2>/dev/null)
  [[ $log == *'Command is "'* ]] || fail "the task's log holds no run: $log"
}

# run_lines LINE...: the lines of a block of commands, each run in D:\backup.
run_lines() {
  local line
  for line in "$@"; do
    run 'D:\backup' "$line"
    [[ $stand_ins == crashing ]] && continue
    ((status == 0)) || fail "status $status: $line"$'\n'"$output"
    [[ $line == schtasks* ]] && check_task "$line"
    ((failed)) || echo "ok: $line"
  done
}

# run_session LINE...: the lines of a session, each prompt line run and its output compared.
run_session() {
  local -a lines=("$@")
  local prompt='^([A-Z]:\\[^>]*)> (.*)$' i=0
  while ((i < ${#lines[@]})); do
    [[ ${lines[i]} =~ $prompt ]] || { fail "not a prompt: ${lines[i]}"; return; }
    local folder=${BASH_REMATCH[1]} command=${BASH_REMATCH[2]} expected=""
    for ((i++; i < ${#lines[@]}; i++)); do
      [[ ${lines[i]} =~ $prompt ]] && break
      expected+=${lines[i]}$'\n'
    done
    run "$folder" "$command"
    [[ $stand_ins == crashing ]] && continue
    if [[ $output$'\n' != "$expected"* ]]; then
      fail "$command"$'\n'"shows:"$'\n'"$expected"$'\n'"prints:"$'\n'"$output"
    else
      echo "ok: $command"
    fi
  done
}

# run_block WHAT LINE...: the block with the stand-ins that copy, then with those that crash.
run_block() {
  local what=$1 runner=run_lines
  shift
  local prompt='^[A-Z]:\\[^>]*> '
  [[ $1 =~ $prompt ]] && runner=run_session
  for stand_ins in copying crashing; do
    new_drives
    "$runner" "$@"
    if [[ $stand_ins == copying ]]; then check_copies "$what"; else check_no_copies "$what"; fi
  done
  stand_ins=copying
  pending_files=()
}

# The fenced blocks of the page; the build's own commands run on Linux.
blocks=0
block=()
in_block=0
file=""
while IFS= read -r line; do
  if [[ $line == '```'* ]]; then
    if ((in_block)) && [[ -n $file ]]; then
      text=$(printf '%s\r\n' "${block[@]}" && printf .)
      pending_files[$file]=${text%.}
    elif ((in_block)); then
      run_block "the block at '${block[0]}'" "${block[@]}"
      blocks=$((blocks + 1))
    fi
    in_block=$((!in_block))
    file=""
    [[ $line =~ ^\`\`\`[a-z]+\ (.+)$ ]] && file=${BASH_REMATCH[1]}
    block=()
  elif ((in_block)); then
    block+=("$line")
  fi
done <"$page"
((blocks > 0)) || fail "no Windows example found in $page"
echo "$blocks blocks of Windows examples"

# The templates that the help and the manual show, each a display line of its own, indented by
# INDENT blanks: "tavisel" and a word that is no option, or a schtasks line; and the help's
# ending of a robocopy template.
templates() { sed -n -E "s/^ {$1}((tavisel [^-/ []|schtasks ).*)\$/\\1/p"; }
help=$("$wine" "$build/tavisel.exe" --help </dev/null | tr -d '\r')
# run_templates WHERE: runs each template line of standard input as a block.
run_templates() {
  local where=$1 line count=0
  while IFS= read -r line; do
    run_block "$where's $line" "$line"
    count=$((count + 1))
  done
  ((count > 0)) || fail "no template found in $where"
}
run_templates --help < <(templates 2 <<<"$help"
  sed -n 's|^  \([\^]& .*\)$|tavisel robocopy C:\\Data E:\\set-@ /MIR \1|p' <<<"$help")
run_templates tavisel.txt < <(tr -d '\r' <"$manual" | templates 11)
exit $failed
