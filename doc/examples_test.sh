#!/usr/bin/env bash
# Runs the examples of README.md, doc/*.md and doc/tavisel.1 from the text of the documents
# themselves and compares what they print with what the documents show. The Windows examples of
# doc/windows.md are plain blocks, which this script leaves alone: doc/windows_examples_test.sh
# runs them under wine.
# Usage: doc/examples_test.sh PATH_TO_TAVISEL PATH_TO_FIXED_CLOCK_BUILD
#
# Sessions. A fenced block of a Markdown document, or a literal display (.Bd -literal ... .Ed) of
# doc/tavisel.1, whose first line starts with "$ " is a session: every "$ " line is a command,
# and the lines after it, up to the next "$ " line or the end of the block, are exactly what it
# prints, standard output and standard error together. All commands of a session run one after
# the other in one bash, so that "$ echo $?" shows the status of the command before it. The
# program ends its lines in CR LF and the documents show LF, so the CRs are removed before the
# comparison; output that does not end in a line end is compared as if it did, since a document
# shows only whole lines. The lines of the manual page are read from its mdoc source, with the
# escapes (\(dq, \e, \& and the like) undone, so that neither mandoc nor groff is needed.
#
# A session runs in a new folder that holds a folder "docs" of two files and an empty folder
# "backup", on the real clock; such a session must not depend on the date. Its output shows that
# folder's path as /home/me (a folder below it as /home/me/backup). A comment directly
# before the block changes that, one "key: value" a line (in the page: the comment line
# '.\" example' and the comment lines right after it):
#
#   <!-- example                                      .\" example
#   folder: december                                  .\" folder: december
#   clock: 2026-12-22 09:00:00                        .\" clock: 2026-12-22 09:00:00
#   set-up: tavisel 'echo a first run'                .\" set-up: tavisel 'echo a first run'
#   -->                                               .Bd -literal
#
#   folder   sessions of one document that name the same folder share it, in the order of the
#            document; the first one finds it new, as above.
#   path     the path that the output shows for the session's folder, instead of /home/me.
#   roots    absolute folders that the session names, such as a disk's mount point
#            (/mnt/backup /home/me): each is made below a folder of the test's own, shared by
#            the sessions of the same folder, the set-up and the commands name it there, and
#            the output shows it by its own name again.
#   clock    the session runs the test build whose clock stands at this local time under the
#            name tavisel; a set-up line may set TAVISEL_TEST_CLOCK itself for an earlier run.
#   set-up   a command run by the session's bash before the first "$ " line, output hidden; it
#            must succeed. Several set-up lines run in their order; a "cd" stays in effect.
#
# Commands outside sessions (every line of a ```sh block, and every display line of the page
# that calls tavisel) run once each, unless a session has the same command, in a new folder like
# the above, and must end with status 0 and nothing on standard error but the warning that a
# folder without a state file starts a new rotation. One that names a target on another machine (NAME:/path) runs
# with COMSPEC set to a recorder that keeps the finished command instead of running it. A line
# that does not call tavisel is run by one of the checks below or listed in not_run with the
# reason. Display lines of the page that are neither commands, nor a crontab line, nor an ssh
# configuration, are output: each must be a line that some session printed.
#
# Commands that call rsync or ssh run where those are installed, and are reported as not run
# here otherwise (CI installs both). Nothing else is left out but the commands of not_run.
#
# Hand-written checks remain only for what the documents alone claim: the crontab line, the
# ssh host alias, the AT=@ variable, the install command, and the rotation figures of the
# prose of doc/design.md.
# Backquotes in single quotes are Markdown here.
# shellcheck disable=SC2016
set -uo pipefail

if (($# != 2)); then
  echo "usage: $0 PATH_TO_TAVISEL PATH_TO_FIXED_CLOCK_BUILD" >&2
  exit 2
fi
tavisel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fixed_clock=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
build=$(dirname "$tavisel")
root=$(cd "$(dirname "$0")/.." && pwd)
markdown=("$root/README.md")
for file in "$root"/doc/*.md; do [[ -f $file ]] && markdown+=("$file"); done
# The document that explains the rotation, whose figures rotation() counts again.
rotation_doc=doc/design.md
page=$root/doc/tavisel.1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The examples call the program by its name, as a user who installed it does.
mkdir "$work/bin" "$work/dated-bin" "$work/items" "$work/folders"
ln -s "$tavisel" "$work/bin/tavisel"
ln -s "$fixed_clock" "$work/dated-bin/tavisel"
export PATH="$work/bin:$PATH"
export TZ=UTC LC_ALL=C
unset COMSPEC AT TAVISEL_TEST_CLOCK

passed=0
failed=0
not_run_here=0
pass() {
  echo "ok: $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}
skip() {
  echo "not run here: $*"
  not_run_here=$((not_run_here + 1))
}

# The example commands outside sessions that this script does not run, each with the reason.
# The key is the command without its trailing comment, blanks squeezed.
declare -A not_run=(
  ["cmake --workflow --preset default"]="it builds the tree and runs every test, this one too"
  ["cmake --workflow --preset release"]="a second build tree; CI builds it"
  ["cmake --workflow --preset asan"]="a second build tree with the sanitizers; CI builds it"
  ["cmake --workflow --preset windows"]="a cross build tested under wine; CI builds it"
  ["fuzz/run.sh 30 4"]="minutes of fuzzing with clang's libFuzzer"
  ["cmake --workflow --preset package"]="doc/packaging-check.sh builds and checks the package"
  ["sudo dpkg -i build-package/tavisel_1.1.0_amd64.deb"]="it changes the machine; doc/packaging-check.sh does it"
  ["sudo dpkg -r tavisel"]="it changes the machine; doc/packaging-check.sh does it"
  ["cmake --workflow --preset tarball"]="doc/packaging-check.sh builds the tarball"
  ["tar -xzf build-release/tavisel-1.1.0-Linux-x86_64.tar.gz --strip-components=1 -C ~/.local"]="doc/packaging-check.sh unpacks the tarball this way and runs its binary"
  ["bench/run"]="minutes of measuring with valgrind and hyperfine"
  ["bench/run 200"]="minutes of measuring with valgrind and hyperfine"
  ["sudo mkdir /mnt/backup/docs"]="it changes the machine's folders; the recipe's check makes the job's folder below a folder of its own"
  ["sudo mkdir -p /etc/systemd/system/tavisel@docs.service.d"]="it changes the machine's folders"
  ["sudoedit /etc/systemd/system/tavisel@docs.service.d/job.conf"]="an editor; systemd/units_test.sh runs the job of the drop-in shown"
  ["sudo systemctl daemon-reload"]="it needs a running systemd"
  ["sudo systemctl enable --now tavisel@docs.timer"]="it needs a running systemd and the installed units"
  ["systemctl list-timers 'tavisel@*'"]="it needs a running systemd"
  ["sudo systemctl start tavisel@docs.service"]="it needs a running systemd; systemd/units_test.sh runs the service's command line"
  ["journalctl -u tavisel@docs.service"]="it needs a running systemd's journal"
)
# The ones that a check of its own runs, in the test's own build folder.
declare -A run_by_check=(
  ["cmake --install build-release --strip --prefix ~/.local"]=install_command
  ["sudo tavisel -C /mnt/backup/docs 'rm -rf set-@ && cp -a /home/me/docs set-@'"]=recipe_by_hand
)

# ---------------------------------------------------------------------------------------------
# Reading the documents. Each example becomes a folder $work/items/NNNN with the files kind
# (session, command, output, crontab, ssh-config), where (FILE:LINE), text (its lines) and, for
# a session, folder, clock and setup.

item_count=0
new_item() {
  item_count=$((item_count + 1))
  item=$work/items/$(printf '%04d' "$item_count")
  mkdir "$item"
  printf '%s\n' "$1" >"$item/kind"
  printf '%s\n' "$2" >"$item/where"
}

# take_spec DOC WHERE: the lines of an example comment (in spec_lines) into the current item.
take_spec() {
  local doc=$1 where=$2 line key value
  : >"$item/setup"
  printf '%s\n' "$doc" >"$item/doc"
  for line in "${spec_lines[@]}"; do
    [[ $line =~ ^[[:space:]]*$ ]] && continue
    if [[ ! $line =~ ^([a-z-]+):[[:space:]]*(.*)$ ]]; then
      fail "$where: example comment line is not \"key: value\": $line"
      continue
    fi
    key=${BASH_REMATCH[1]}
    value=${BASH_REMATCH[2]}
    case $key in
      folder) printf '%s\n' "$value" >"$item/folder" ;;
      path) printf '%s\n' "$value" >"$item/path" ;;
      roots) printf '%s\n' "$value" >"$item/roots" ;;
      clock)
        if [[ $value =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]]; then
          printf '%s\n' "$value" >"$item/clock"
        else
          fail "$where: clock is not YYYY-MM-DD hh:mm:ss: $value"
        fi
        ;;
      set-up) printf '%s\n' "$value" >>"$item/setup" ;;
      *) fail "$where: unknown key in example comment: $key" ;;
    esac
  done
}

# The command word of a line: the first word after any NAME=value words.
command_word() {
  local word
  for word in $1; do
    [[ $word =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] || break
  done
  printf '%s' "${word:-}"
}
calls_tavisel() {
  local word
  word=$(command_word "$1")
  [[ $word == tavisel || $word == */tavisel ]]
}
# The commands of the systemd examples, which the page shows in displays beside output lines.
is_system_command() { [[ $1 =~ ^(sudo|systemctl|journalctl)\  ]]; }
is_crontab_line() { [[ $1 =~ ^[0-9*,/-]+\ [0-9*,/-]+\ [0-9*,/-]+\ [0-9*,/-]+\ [0-9*,/-]+\  ]]; }

# take_block DOC START INFO HAS_SPEC LINES...: one fenced block of a Markdown document or display of the
# page, whose lines follow line START; INFO is the info string of a fence ("sh"), or "display".
take_block() {
  local doc=$1 first=$2 info=$3 has_spec=$4
  shift 4
  local where=$doc:$first
  if [[ ${1:-} == '$ '* ]]; then
    new_item session "$where"
    printf '%s\n' "$@" >"$item/text"
    spec_lines=()
    ((has_spec)) && spec_lines=("${pending_spec[@]}")
    take_spec "$doc" "$where"
    return
  fi
  ((has_spec)) && fail "$where: an example comment before a block that is no \"\$ \" session"
  # A systemd drop-in: systemd/units_test.sh runs its job.
  [[ ${1:-} == '[Unit]' ]] && return
  if [[ ${1:-} == 'Host '* ]]; then
    new_item ssh-config "$where"
    printf '%s\n' "$@" >"$item/text"
    return
  fi
  local n=$first line
  for line in "$@"; do
    n=$((n + 1))
    [[ $line =~ ^[[:space:]]*$ ]] && continue
    if is_crontab_line "$line"; then
      new_item crontab "$doc:$n"
    elif [[ $info == sh ]] || { [[ $info == display ]] && { calls_tavisel "$line" ||
      is_system_command "$line"; }; }; then
      new_item command "$doc:$n"
    elif [[ $info == display ]]; then
      new_item output "$doc:$n"
    else
      continue
    fi
    printf '%s\n' "$line" >"$item/text"
  done
}

# read_markdown FILE: the examples of one Markdown document.
read_markdown() {
  local doc=${1#"$root"/} n=0 line fence="" info="" start=0 in_comment=0 spec_end=-9 has_spec=0
  local -a block=()
  pending_spec=()
  while IFS= read -r line || [[ -n $line ]]; do
    n=$((n + 1))
    if [[ -n $fence ]]; then
      if [[ $line =~ ^\`\`\`[[:space:]]*$ ]]; then
        take_block "$doc" "$start" "$info" "$has_spec" "${block[@]}"
        fence=""
      else
        block+=("$line")
      fi
    elif ((in_comment)); then
      if [[ $line == '-->' ]]; then
        in_comment=0
        spec_end=$n
      else
        pending_spec+=("$line")
      fi
    elif [[ $line =~ ^\`\`\`([a-z]*)[[:space:]]*$ ]]; then
      fence=yes
      info=${BASH_REMATCH[1]:-plain}
      start=$n
      has_spec=$((spec_end == n - 1))
      block=()
    else
      ((spec_end == n - 1)) && fail "$doc:$spec_end: an example comment that no block follows"
      if [[ $line == '<!-- example' ]]; then
        in_comment=1
        pending_spec=()
      fi
    fi
  done <"$1"
  ((in_comment)) && fail "$doc: an example comment without its -->"
}

# roff_text TEXT: the text that a line of mdoc shows, for the escapes that displays use.
roff_text() {
  local rest=$1 out=""
  while [[ $rest == *\\* ]]; do
    out+=${rest%%\\*}
    rest=${rest#*\\}
    case $rest in
      '(dq'*) out+='"' rest=${rest:3} ;;
      '(aq'*) out+="'" rest=${rest:3} ;;
      '(ga'*) out+='`' rest=${rest:3} ;;
      '(ti'*) out+='~' rest=${rest:3} ;;
      '(ha'*) out+='^' rest=${rest:3} ;;
      '(rs'*) out+=\\ rest=${rest:3} ;;
      e*) out+=\\ rest=${rest:1} ;;
      '-'*) out+='-' rest=${rest:1} ;;
      ' '*) out+=' ' rest=${rest:1} ;;
      '&'* | '|'* | '^'*) rest=${rest:1} ;;
      *) return 1 ;;
    esac
  done
  printf '%s' "$out$rest"
}

read_page() {
  local doc=doc/tavisel.1 n=0 line text start=0 in_display=0 in_spec=0 spec_end=-9 has_spec=0
  local -a block=()
  pending_spec=()
  local windows=0
  while IFS= read -r line || [[ -n $line ]]; do
    n=$((n + 1))
    # The text that the Windows build's manual has in place of the POSIX one is not run here.
    if [[ $line == '.ie \n(Wi \{\' ]]; then windows=1; fi
    if ((windows)); then
      [[ $line == '.\}' ]] && windows=0
      continue
    fi
    if ((in_display)); then
      if [[ $line == .Ed ]]; then
        take_block "$doc" "$start" display "$has_spec" "${block[@]}"
        in_display=0
      elif [[ $line == '.\"'* ]]; then
        :
      elif [[ $line == [.\']* ]]; then
        fail "$doc:$n: a macro inside a literal display, which this script cannot read: $line"
      elif text=$(roff_text "$line"); then
        block+=("$text")
      else
        fail "$doc:$n: an escape that this script does not know: $line"
      fi
      continue
    fi
    # An example comment is the line '.\" example' and the comment lines that follow it.
    if [[ $line == '.\" example' ]] || { ((in_spec)) && [[ $line == '.\" '* ]]; }; then
      ((in_spec)) && pending_spec+=("${line#'.\" '}")
      ((in_spec)) || pending_spec=()
      in_spec=1
      spec_end=$n
      continue
    fi
    in_spec=0
    if [[ $line == '.Bd -literal'* ]]; then
      in_display=1
      start=$n
      has_spec=$((spec_end == n - 1))
      block=()
      continue
    fi
    ((spec_end == n - 1)) && fail "$doc:$spec_end: an example comment that no literal display follows"
    if [[ $line == '.Dl '* ]]; then
      if text=$(roff_text "${line#.Dl }"); then
        take_block "$doc" $((n - 1)) display 0 "$text"
      else
        fail "$doc:$n: an escape that this script does not know: $line"
      fi
    fi
  done <"$page"
}

# ---------------------------------------------------------------------------------------------
# Running them.

# fresh: a new folder with a folder docs of two files and an empty folder backup.
fresh() {
  local dir
  dir=$(mktemp -d "$work/example.XXXXXX")
  mkdir "$dir/docs" "$dir/backup"
  echo a >"$dir/docs/a.txt"
  echo b >"$dir/docs/b.txt"
  printf '%s' "$dir"
}

# missing_program LINE: rsync or ssh when LINE calls it and the machine lacks it.
missing_program() {
  local name pattern
  for name in rsync ssh; do
    pattern="(^|[;&|('\"]|tavisel)[[:space:]]*$name([[:space:]]|\$)"
    if [[ $1 =~ $pattern ]] &&
      ! command -v "$name" >/dev/null; then
      printf '%s' "$name"
      return 0
    fi
  done
  return 1
}

# The output of every session that ran, line by line, for the output lines of the page.
: >"$work/printed"
session_commands=()
marker="--- end of an example command $RANDOM$RANDOM ---"

# rerooted TEXT BASE ROOT...: TEXT with each absolute folder ROOT named below BASE, in one pass,
# so that a root is never looked for inside another one's new name.
rerooted() {
  local text=$1 base=$2 root k=0
  shift 2
  for root in "$@"; do
    text=${text//"$root"/$'\001'$k$'\002'}
    k=$((k + 1))
  done
  k=0
  for root in "$@"; do
    text=${text//$'\001'$k$'\002'/"$base$root"}
    k=$((k + 1))
  done
  printf '%s' "$text"
}

# roots_base DIR: sets base to the folder below which the roots of the sessions in DIR are made,
# the same for every session of DIR. It is short, since a root's new name goes into commands
# that must fit the program's 124 bytes.
roots_count=0
roots_base() {
  if [[ ! -f $1.roots ]]; then
    roots_count=$((roots_count + 1))
    mkdir "$work/r$roots_count"
    printf '%s' "$work/r$roots_count" >"$1.roots"
  fi
  base=$(<"$1.roots")
}

run_session() {
  local where folder="" clock="" doc first
  where=$(<"$item/where")
  doc=$(<"$item/doc")
  first=${where##*:}
  [[ -f $item/folder ]] && folder=$(<"$item/folder")
  [[ -f $item/clock ]] && clock=$(<"$item/clock")
  local -a commands=() expected=() at=()
  local line k=-1 n=$first
  while IFS= read -r line; do
    n=$((n + 1))
    if [[ $line == '$ '* ]]; then
      k=$((k + 1))
      commands[k]=${line#'$ '}
      at[k]=$doc:$n
      expected[k]=""
    else
      expected[k]+=$line$'\n'
    fi
  done <"$item/text"
  session_commands+=("${commands[@]}")
  local missing command
  for command in "${commands[@]}"; do
    if missing=$(missing_program "$command"); then
      skip "$where: $missing is not installed, so not this session with: \$ $command"
      return
    fi
  done

  local dir
  if [[ -n $folder ]]; then
    dir=$work/folders/${doc//\//_}-$folder
    [[ -d $dir ]] || mv "$(fresh)" "$dir"
  else
    dir=$(fresh)
  fi
  local base="" root
  local -a roots=()
  if [[ -f $item/roots ]]; then
    read -r -a roots <"$item/roots"
    roots_base "$dir"
    for root in "${roots[@]}"; do
      [[ $root == /?* ]] || fail "$where: a root that is no absolute folder: $root"
      mkdir -p "$base$root"
    done
  fi
  local script=$work/session.sh setup_failed=$work/setup-failed
  rm -f "$setup_failed"
  {
    printf 'cd %q || exit 1\n' "$dir"
    while IFS= read -r line; do
      printf '{ %s\n} >/dev/null 2>&1 || { printf "%%s" %q >%q; exit 1; }\n' \
        "$(rerooted "$line" "$base" "${roots[@]}")" "$line" "$setup_failed"
    done <"$item/setup"
    for command in "${commands[@]}"; do
      printf '%s\n' "$(rerooted "$command" "$base" "${roots[@]}")"
      printf 'examples_status=$?; printf "\\n%%s\\n" %q; (exit $examples_status)\n' "$marker"
    done
  } >"$script"
  local output
  if [[ -n $clock ]]; then
    output=$(PATH="$work/dated-bin:$PATH" TAVISEL_TEST_CLOCK=$clock bash "$script" 2>&1 </dev/null |
      tr -d '\r'; echo .)
  else
    output=$(bash "$script" 2>&1 </dev/null | tr -d '\r'; echo .)
  fi
  output=${output%.}
  local shown_path=/home/me
  [[ -f $item/path ]] && shown_path=$(<"$item/path")
  for root in "${roots[@]}"; do
    output=${output//"$base$root"/"$root"}
  done
  output=${output//"$dir"/"$shown_path"}
  if [[ -f $setup_failed ]]; then
    fail "$where: the set-up failed: $(<"$setup_failed")"
    return
  fi
  local printed
  for ((k = 0; k < ${#commands[@]}; k++)); do
    if [[ $output != *$'\n'"$marker"$'\n'* ]]; then
      fail "${at[k]}: \$ ${commands[k]}: the session ended before this command finished"
      return
    fi
    printed=${output%%$'\n'"$marker"$'\n'*}
    output=${output#*$'\n'"$marker"$'\n'}
    [[ -n $printed && $printed != *$'\n' ]] && printed+=$'\n'
    printf '%s' "$printed" >>"$work/printed"
    if [[ $printed == "${expected[k]}" ]]; then
      pass "${at[k]}: \$ ${commands[k]}"
    else
      fail "${at[k]}: \$ ${commands[k]} prints otherwise (- shown, + printed):"$'\n'"$(diff -u \
        --label shown --label printed <(printf '%s' "${expected[k]}") <(printf '%s' "$printed") |
        tail -n +3)"
    fi
  done
}

# The recorder stands in for the interpreter of a command that would reach another machine.
cat >"$work/recorder" <<'EOF'
#!/bin/sh
printf '%s\n' "$@" >"$EXAMPLES_RECORD"
EOF
chmod +x "$work/recorder"

# squeezed LINE: the line without a trailing comment, blanks squeezed, the key of not_run.
squeezed() {
  local text=${1%%[[:space:]]#*}
  # shellcheck disable=SC2086
  set -- $text
  printf '%s' "$*"
}

# run_command LINE WHERE: one example command outside the sessions.
run_command() {
  local line=$1 where=$2 missing dir status
  local -a interpreter=() remote='[[:alnum:]_.{}$-]+:/'
  if [[ $line =~ $remote ]]; then
    interpreter=(env COMSPEC="$work/recorder" EXAMPLES_RECORD="$work/recorded")
  elif missing=$(missing_program "$line"); then
    skip "$where: $missing is not installed: $line"
    return
  fi
  dir=$(fresh)
  local word
  word=$(command_word "$line")
  if [[ $word == */tavisel ]]; then
    mkdir -p "$dir/$(dirname "$word")"
    ln -s "$tavisel" "$dir/$word"
  fi
  rm -f "$work/recorded"
  (cd "$dir" && "${interpreter[@]}" bash -c "$line" >"$work/out" 2>"$work/err" </dev/null)
  status=$?
  grep -Fxv "tavisel: no Tavisel.dat in $dir; a new rotation starts here" "$work/err" >"$work/err-rest"
  if ((status != 0)) || [[ -s $work/err-rest ]]; then
    fail "$where: $line ends with status $status, standard error:"$'\n'"$(<"$work/err")"
    return
  fi
  if ((${#interpreter[@]})); then
    local recorded shown
    recorded=$(<"$work/recorded")
    shown=$(tr -d '\r\n' <"$work/out")
    if [[ $recorded != -c$'\n'* || $shown != *"Command is \"${recorded#-c$'\n'}\"" ]]; then
      fail "$where: $line: the interpreter got \"$recorded\" after: $shown"
      return
    fi
    pass "$where: $line (its interpreter recorded: ${recorded#-c$'\n'})"
  else
    pass "$where: $line"
  fi
}

declare -A seen_command=()
run_commands() {
  local line where key session_command
  for item in "$work"/items/*; do
    [[ $(<"$item/kind") == command ]] || continue
    line=$(<"$item/text")
    where=$(<"$item/where")
    [[ -n ${seen_command[$line]:-} ]] && continue
    seen_command[$line]=$where
    for session_command in "${session_commands[@]}"; do
      [[ $line == "$session_command" ]] && continue 2
    done
    if calls_tavisel "$line"; then
      run_command "$line" "$where"
      continue
    fi
    key=$(squeezed "$line")
    if [[ -n ${run_by_check[$key]:-} ]]; then
      printf '%s\n' "$line" >"$work/${run_by_check[$key]}"
      printf '%s\n' "$where" >"$work/${run_by_check[$key]}.where"
    elif [[ -n ${not_run[$key]:-} ]]; then
      skip "$where: ${not_run[$key]}: $line"
      unset 'not_run[$key]'
    else
      fail "$where: an example command that this script neither runs nor lists in not_run: $line"
    fi
  done
  for key in "${!not_run[@]}"; do
    fail "not_run lists a command that the documents no longer show: $key"
  done
}

check_output_lines() {
  local line where
  for item in "$work"/items/*; do
    [[ $(<"$item/kind") == output ]] || continue
    line=$(<"$item/text")
    where=$(<"$item/where")
    if grep -Fxq -- "$line" "$work/printed"; then
      pass "$where: shown output \"$line\" is printed by a session"
    else
      fail "$where: no session printed the line shown: \"$line\""
    fi
  done
}

# ---------------------------------------------------------------------------------------------
# The hand-written checks: claims that only the documents make.

# items KIND: the items of that kind, in document order.
items() {
  local each
  for each in "$work"/items/*; do
    [[ $(<"$each/kind") == "$1" ]] && printf '%s\n' "$each"
  done
}

# The absolute folders that the documents' jobs name: the backup disk's mount point, and the home
# of the folder that they save. A check that runs a job takes them below a folder of its own.
job_roots=(/mnt/backup /home/me)

# Runs a crontab line's command as cron runs a job: /bin/sh -c from /, with HOME and a short PATH
# only, standard error into "mail", and the documents' absolute folders below HOME. Further
# arguments go before the command (setpriv, say). With cron_clock set, the job runs at that
# local time, which the fixed-clock build of the PATH given then reads.
cron_clock=""
as_cron() {
  local home=$1 command=$2 path=$3
  shift 3
  local -a clock=()
  [[ -n $cron_clock ]] && clock=(TAVISEL_TEST_CLOCK="$cron_clock")
  (cd / && "$@" env -i HOME="$home" LOGNAME=cron SHELL=/bin/sh PATH="$path:/usr/bin:/bin" \
    "${clock[@]}" /bin/sh -c "$(rerooted "$command" "$home" "${job_roots[@]}")" 2>>"$home/mail")
}

# The folder below the cron home that a crontab command works in, which holds the state file and
# the log: backup of "tavisel -C ~/backup ...", mnt/backup/docs of "tavisel -C /mnt/backup/docs
# ...". The folder below the cron home that it saves: docs of tar's "-C ~ docs", home/me/docs of
# "cp -a /home/me/docs". A line of one folder per job names others ("-C ~/backup/photos").
job_folder() {
  local pattern='-C (~/|/)([[:alnum:]_./-]+) '
  if [[ $1 =~ $pattern ]]; then printf '%s' "${BASH_REMATCH[2]}"; else printf 'backup'; fi
}
saved_folder() {
  local tar_form='-C ~ ([[:alnum:]_.-]+)' path_form='/home/me/([[:alnum:]_.-]+)'
  if [[ $1 =~ $tar_form ]]; then
    printf '%s' "${BASH_REMATCH[1]}"
  elif [[ $1 =~ $path_form ]]; then
    printf 'home/me/%s' "${BASH_REMATCH[1]}"
  else
    printf 'docs'
  fi
}

# cron_home COMMAND: a cron home with the job folder of COMMAND and its saved folder of one file.
cron_home() {
  local home job saved
  job=$(job_folder "$1")
  saved=$(saved_folder "$1")
  home=$(mktemp -d "$work/cron-home.XXXXXX")
  mkdir -p "$home/$job" "$home/$saved"
  echo d >"$home/$saved/d.txt"
  printf '%s' "$home"
}

# job_copies FOLDER SAVED: how many targets in the job folder FOLDER hold a copy of the saved
# folder, an archive of it or a folder with its file; "none of" when one holds anything else.
job_copies() {
  local name=${2##*/} target count=0
  for target in "$1"/*; do
    [[ -e $target && $target != */Tavisel.dat && $target != */log ]] || continue
    if [[ -d $target && $(ls -A "$target") == d.txt ]] || [[ -f $target &&
      $(tar -tzf "$target" 2>&1 | sort | tr '\n' ' ') == "$name/ $name/d.txt " ]]; then
      count=$((count + 1))
    else
      printf 'none of'
      return
    fi
  done
  printf '%s' "$count"
}

# A backup line gives --no-create: its first night, before any run by hand, fails with 53 (the
# line's status, but for a line that ends in tee, whose status is tee's), creates no state file
# and mails why. The run by hand that the documents ask for, the line's
# command without --no-create, begins the rotation and mails that it starts there; the next two
# nights mail nothing. Three copies of the saved folder lie beside the state file and the log
# in the job folder.
backup_crontab_line() {
  local where=$1 command=$2 home job saved status=0 log copies good=yes refused refusal=53
  local first_mail by_hand_mail
  [[ $command == *' | tee -a '* ]] && refusal=0
  if [[ $command != *' --no-create '* ]]; then
    fail "$where: the crontab line does not give --no-create: $command"
    return
  fi
  home=$(cron_home "$command")
  job=$(job_folder "$command")
  saved=$(saved_folder "$command")
  as_cron "$home" "$command" "$work/bin"
  refused=$?
  first_mail=$(<"$home/mail")
  [[ $refused == "$refusal" && ! -e $home/$job/Tavisel.dat && $first_mail == \
    "tavisel: no Tavisel.dat in $home/$job; --no-create starts no new rotation" ]] || good=no
  : >"$home/mail"
  as_cron "$home" "${command/ --no-create / }" "$work/bin" || status=$?
  by_hand_mail=$(<"$home/mail")
  [[ $by_hand_mail == "tavisel: no Tavisel.dat in $home/$job; a new rotation starts here" ]] ||
    good=no
  : >"$home/mail"
  as_cron "$home" "$command" "$work/bin" || status=$?
  as_cron "$home" "$command" "$work/bin" || status=$?
  log=$(tr -d '\r' <"$home/$job/log" 2>/dev/null)
  copies=$(job_copies "$home/$job" "$saved")
  if [[ $status == 0 && $copies == 3 && $good == yes && ! -s $home/mail &&
    -s $home/$job/Tavisel.dat && $(grep -c '^Command is ' <<<"$log") == 3 ]]; then
    pass "$where: the crontab line: refused before the run by hand, then two quiet nights:" \
      "state file, log and three copies of $saved in $job"
  else
    fail "$where: the crontab line: refused with $refused, status $status, $copies copies," \
      "first mail: $first_mail, by hand: $by_hand_mail, mail: $(cat "$home/mail"), log: $log"
  fi
  crontab_failed_night "$where" "$command"
  crontab_mails_the_reason "$where" "$command"
}

# The same line on a night that fails, its saved folder gone: cron mails why, and the log holds
# why too exactly where the line also sends standard error there, through tee.
crontab_failed_night() {
  local where=$1 command=$2 home job saved mail logged=no both=no
  home=$(cron_home "$command")
  job=$(job_folder "$command")
  saved=$(saved_folder "$command")
  as_cron "$home" "${command/ --no-create / }" "$work/bin"
  mv "$home/$saved" "$home/$saved.gone"
  : >"$home/mail"
  as_cron "$home" "$command" "$work/bin"
  mail=$(<"$home/mail")
  local reason='tavisel: the command ended with exit status [0-9]*; code 2 holds no complete copy'
  tr -d '\r' <"$home/$job/log" | grep -qx "$reason" && logged=yes
  [[ $command == *' | tee -a '* ]] && both=yes
  if grep -qx "$reason" <<<"$mail" && [[ $logged == "$both" ]]; then
    if [[ $both == yes ]]; then
      pass "$where: a failed night: cron mails why, and the log holds it too"
    else
      pass "$where: a failed night: cron mails why; the log holds the runs only"
    fi
  else
    fail "$where: a failed night: why in the log: $logged (expected $both), mail: $mail"
  fi
}

# The same line where a state file of another user was left behind (by a sudo run, say): the
# reason reaches the mail, not only the log. Root runs the job as nobody; another user has no
# one to give the file to, and makes it read-only, which the job meets with the same refusal.
crontab_mails_the_reason() {
  local where=$1 command=$2 home job
  if ((EUID == 0)) && ! command -v setpriv >/dev/null; then
    skip "$where: the mail of a failure needs setpriv, as root, to run the job as another user"
    return
  fi
  home=$(cron_home "$command")
  job=$(job_folder "$command")
  # A rotation that has begun, in a file that the job's user may only read.
  printf 'v1.1  1   ' >"$home/$job/Tavisel.dat"
  if ((EUID == 0)); then
    mkdir "$home/bin"
    cp "$tavisel" "$home/bin/tavisel"
    chown 65534:65534 "$home/$job" "$home/$(saved_folder "$command")"
    chmod 755 "$work" "$home" "$home/bin" "$home/bin/tavisel"
    as_cron "$home" "$command" "$home/bin" setpriv --reuid=65534 --regid=65534 --clear-groups --
  else
    chmod 444 "$home/$job/Tavisel.dat"
    as_cron "$home" "$command" "$work/bin"
  fi
  local mail
  mail=$(<"$home/mail")
  if [[ $mail == *"tavisel: Tavisel.dat: Permission denied"* ]] &&
    grep -q 'Path/File access error' "$home/$job/log"; then
    pass "$where: a state file of another user: the mail tells why"
  else
    fail "$where: a state file of another user: mail: $mail"
  fi
}

# A --check line: with no copy it mails what the line echoes; after a good run it is silent.
check_crontab_line() {
  local where=$1 command=$2 home first second
  home=$(cron_home "$command")
  as_cron "$home" "$command" "$work/bin"
  first=$(<"$home/mail")
  (cd "$home/$(job_folder "$command")" && tavisel 'true @' >/dev/null 2>&1)
  : >"$home/mail"
  as_cron "$home" "$command" "$work/bin"
  second=$(<"$home/mail")
  if [[ -n $first && -z $second && ! -e $home/log ]]; then
    pass "$where: the check line mails '$first' without a copy and nothing after a good run"
  else
    fail "$where: the check line: mail without a copy '$first', after a run '$second'"
  fi
}

# crontab_command LINE: the command of a crontab line, after its five time fields.
crontab_command() { printf '%s' "$1" | sed 's/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* //'; }

crontab_line() {
  local each found=0
  for each in $(items crontab); do
    found=1
    local where command
    where=$(<"$each/where")
    command=$(crontab_command "$(<"$each/text")")
    if [[ $command == *"--check"* ]]; then
      check_crontab_line "$where" "$command"
    else
      backup_crontab_line "$where" "$command"
    fi
  done
  ((found)) || fail "no crontab line found in the documents"
}

# The recipe over a week, at the fixed clock: its run by hand on the evening of day 0, then every
# night at 01:30 the crontab line of its job folder, and every morning at 09:00 the check line of
# the same folder. The check mails nothing after four good nights, when --list shows the five
# copies; the fifth night fails (its saved folder gone) and the check mails at 09:00; after the
# next good night it is silent again.
recipe_nights() {
  if [[ ! -f $work/recipe_by_hand ]]; then
    fail "the run by hand that begins the recipe's rotation is no longer in the documents"
    return
  fi
  local where by_hand job each command backup="" check=""
  where=$(<"$work/recipe_by_hand.where")
  by_hand=$(<"$work/recipe_by_hand")
  by_hand=${by_hand%%    #*}
  by_hand=${by_hand#sudo }
  job=$(job_folder "$by_hand")
  for each in $(items crontab); do
    command=$(crontab_command "$(<"$each/text")")
    [[ $(job_folder "$command") == "$job" ]] || continue
    if [[ $command == *--check* ]]; then check=$command; else backup=$command; fi
  done
  if [[ -z $backup || -z $check ]]; then
    fail "$where: no backup and check crontab lines of the recipe's folder /$job"
    return
  fi
  local home saved day problems="" listed
  home=$(cron_home "$backup")
  saved=$(saved_folder "$backup")
  cron_clock='2027-01-10 18:00:00'
  as_cron "$home" "$by_hand" "$work/dated-bin" >/dev/null || problems+=" the run by hand failed;"
  for day in 11 12 13 14 15 16; do
    ((day == 15)) && mv "$home/$saved" "$home/$saved.gone"
    cron_clock="2027-01-$day 01:30:00"
    as_cron "$home" "$backup" "$work/dated-bin"
    ((day == 15)) && mv "$home/$saved.gone" "$home/$saved"
    : >"$home/mail"
    cron_clock="2027-01-$day 09:00:00"
    as_cron "$home" "$check" "$work/dated-bin"
    if ((day == 15)) && [[ ! -s $home/mail ]]; then
      problems+=" the check mailed nothing after the failed night;"
    elif ((day != 15)) && [[ -s $home/mail ]]; then
      problems+=" the check mailed after the good night of the $day: $(<"$home/mail");"
    fi
    if ((day == 14)); then
      listed=$(cd "$home/$job" && TAVISEL_TEST_CLOCK=$cron_clock "$fixed_clock" --list | cut -f 1,2 |
        tr '\t\n' '  ')
      [[ $listed == "5 2027-01-14T01:30 4 2027-01-13T01:30 3 2027-01-12T01:30 2 2027-01-11T01:30 1 2027-01-10T18:00 " ]] ||
        problems+=" --list after four nights: $listed;"
    fi
  done
  cron_clock=""
  if [[ -z $problems ]]; then
    pass "$where: the recipe over six nights: five copies listed after four, the check line" \
      "silent after each good night and mailing after the one failed night"
  else
    fail "$where: the recipe over six nights:$problems"
  fi
}

# inode_bytes FOLDER...: the bytes of the distinct files in the FOLDERs, each file counted once
# however many names it has, as a disk holds them.
inode_bytes() {
  find "$@" -type f -printf '%i %s\n' | sort -u | awk '{ bytes += $2 } END { print bytes + 0 }'
}

# The room of ten copies, with the README's two templates of the recipe, full and linked, each
# over 55 nights at the fixed clock (all ten codes are in use from run 55 on) of a folder of 50
# files of 1000 bytes in which one file changed every night. The full copies hold ten times the
# folder's bytes; the linked ones the folder's bytes once, and the nine older versions of the
# changed file. The README says so in words.
copies_room() {
  local -a templates=()
  mapfile -t templates < <(grep -x 'rm -rf set-@ && .*' "$root/README.md")
  local full="" linked="" template
  for template in "${templates[@]}"; do
    if [[ $template == *--link-dest* ]]; then linked=$template; else full=$template; fi
  done
  if [[ -z $full || -z $linked ]]; then
    fail "README.md no longer shows the templates of full and of linked copies"
    return
  fi
  local sentence="ten full copies take ten times the folder; ten linked copies take the folder once, plus each older version of a file that changed while they were made."
  if [[ $(flat "$(<"$root/README.md")") != *"$sentence"* ]]; then
    fail "README.md does not say what the copies take: $sentence"
  fi
  if ! command -v rsync >/dev/null; then
    skip "rsync is not installed: the room of ten linked copies"
    return
  fi
  local kind dir night file bytes=() copies=()
  # The two kinds run side by side, since each waits mostly for its processes to start.
  for kind in full linked; do
    dir=$work/q-$kind
    mkdir -p "$dir/home/me/docs" "$dir/job"
    for file in $(seq 2 50); do printf '%01000d' "$file" >"$dir/home/me/docs/f$file"; done
    for night in $(seq 1 55); do
      printf '%01000d' "$((1000 + night))" >"$dir/home/me/docs/f1"
      # Changed on a day of its own, as rsync's quick check would otherwise see no change.
      touch -d "2027-01-01 12:00 $night days" "$dir/home/me/docs/f1"
      (cd "$dir/job" && PATH="$work/dated-bin:$PATH" \
        TAVISEL_TEST_CLOCK="$(date -d "2027-01-01 01:30 $night days" '+%Y-%m-%d %H:%M:%S')" \
        tavisel "$(rerooted "${!kind}" "$dir" /home/me)" >/dev/null 2>&1)
    done &
  done
  wait
  for kind in full linked; do
    dir=$work/q-$kind
    copies+=("$(find "$dir/job" -mindepth 1 -maxdepth 1 -type d -name 'set-?' | wc -l)")
    bytes+=("$(inode_bytes "$dir"/job/set-?)")
  done
  if [[ ${copies[*]} == "10 10" && ${bytes[*]} == "$((10 * 50000)) $((50000 + 9 * 1000))" ]]; then
    pass "README.md: ten full copies hold ten times the folder's bytes, ten linked ones the" \
      "folder's bytes and nine older versions of the changed file"
  else
    fail "README.md: the room of ten copies: ${copies[*]} copies of ${bytes[*]} bytes, full and linked"
  fi
}

host_alias() {
  local each found=0
  for each in $(items ssh-config); do
    found=1
    local where config alias user host resolved target targets=0
    where=$(<"$each/where")
    if ! command -v ssh >/dev/null; then
      skip "$where: ssh is not installed: the host alias"
      continue
    fi
    config=$each/text
    alias=$(awk '$1 == "Host" { print $2 }' "$config")
    user=$(awk '$1 == "User" { print $2 }' "$config")
    host=$(awk '$1 == "HostName" { print $2 }' "$config")
    resolved=$(ssh -G -F "$config" "$alias" 2>&1)
    if [[ -n $user && -n $host && $resolved == *$'\n'"user $user"$'\n'* &&
      $resolved == *$'\n'"hostname $host"$'\n'* ]]; then
      pass "$where: ssh -G -F takes $alias as $user on $host"
    else
      fail "$where: ssh -G -F does not take $alias as \"$user\" on \"$host\""
    fi
    for target in $(items command | sed 's|$|/text|' | xargs cat |
      grep -o '[[:alnum:]_.{}$@-]*:/' | sort -u); do
      [[ $target == *@* || $target == *'${AT}'* ]] && continue
      targets=$((targets + 1))
      if [[ $target == "$alias:/" ]]; then pass "$where: the target $target is the alias"; else
        fail "$where: the target $target of the documents is not the alias $alias"
      fi
    done
    ((targets)) || fail "$where: no example command has the alias as its target"
  done
  ((found)) || fail "no ssh configuration found in the documents"
}

# AT=@: the command gets the template's @ as the code and ${AT} as a literal @. An rsync that
# tells what it was given stands in for the real one, which would reach another machine.
at_variable() {
  mkdir -p "$work/fake-rsync"
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"$EXAMPLES_RECORD"\n' >"$work/fake-rsync/rsync"
  chmod +x "$work/fake-rsync/rsync"
  local each line found=0 dir finished expected got
  for each in $(items command); do
    line=$(<"$each/text")
    [[ $line == 'AT=@ '* && $line == *rsync* ]] || continue
    found=1
    dir=$(fresh)
    finished=$(cd "$dir" && PATH="$work/fake-rsync:$PATH" EXAMPLES_RECORD="$work/rsync-got" \
      bash -c "$line" 2>/dev/null | tr -d '\r' | sed -n 's/^Command is "\(.*\)"$/\1/p')
    expected=$(printf '%s\n' "${finished//'${AT}'/@}" | tr ' ' '\n' | tail -n +2)
    got=$(cat "$work/rsync-got" 2>/dev/null)
    if [[ -n $finished && $got == "$expected" && $got == *@*:/*/set-[0-9]/* ]]; then
      pass "$(<"$each/where"): AT=@ gives rsync: $(printf '%s' "$got" | tr '\n' ' ')"
    else
      fail "$(<"$each/where"): AT=@: rsync got \"$got\" for \"$finished\""
    fi
  done
  ((found)) || fail "no AT=@ example found in the documents"
}

# The install command, to a temporary HOME: exactly the files that its comment lists.
install_command() {
  if [[ ! -f $work/install_command ]]; then
    fail "the install command (cmake --install) is no longer in the README"
    return
  fi
  local line where home expected installed
  line=$(<"$work/install_command")
  where=$(<"$work/install_command.where")
  if [[ ! -f $build/cmake_install.cmake ]]; then
    skip "$where: $build is no cmake build folder: $line"
    return
  fi
  home=$(mktemp -d "$work/install-home.XXXXXX")
  expected=$(printf '%s' "${line#*# }" | sed 's/, /\n/g' | sed "s|^~|$home|" | sort)
  (cd "$(dirname "$build")" && HOME=$home bash -c \
    "${line/--install build-release /--install $(basename "$build") }" >/dev/null)
  installed=$(find "$home" ! -type d | sort)
  if [[ -n $expected && $installed == "$expected" ]] && (cd "$home" && "$home/.local/bin/tavisel" >/dev/null); then
    pass "$where: $line installs what its comment lists, and the program runs"
  else
    fail "$where: $line installed:"$'\n'"$installed"
  fi
}

# The interpreter is a path: a bare name is not looked up in PATH (no gtest case has one).
interpreter_path() {
  local dir
  if ! grep -Fq '(`COMSPEC=/bin/bash`, not `COMSPEC=bash`)' "${markdown[@]}"; then
    fail "no Markdown document says COMSPEC=/bin/bash, not COMSPEC=bash"
    return
  fi
  dir=$(fresh)
  (cd "$dir" && COMSPEC=bash tavisel 'echo hi' >/dev/null 2>&1)
  if (($? == 5)); then pass "COMSPEC=bash is not looked up in PATH: error 5"; else
    fail "COMSPEC=bash did not end with error 5"
  fi
}

# flat TEXT: white space runs as one blank, for prose that wraps anywhere.
flat() { printf '%s' "$1" | tr '\n\t' '  ' | tr -s ' '; }

# The rotation figures of the prose, counted from 201 runs of the program.
rotation() {
  local dir codes
  dir=$(fresh)
  codes=$(cd "$dir" && for _ in $(seq 201); do COMSPEC=/bin/true tavisel @ 2>/dev/null; done |
    tr -d '\r' | sed -n 's/^Command is "\(.\)"$/\1/p' | tr -d '\n')
  if ((${#codes} != 201)) || [[ ${codes:200:1} != "${codes:0:1}" ]]; then
    fail "201 runs did not give 201 codes that start over after 200: $codes"
    return
  fi
  local table=${codes:0:200} rows="" k
  for ((k = 0; k < 200; k += 20)); do
    rows+="${table:k:5} ${table:k+5:5} ${table:k+10:5} ${table:k+15:5}"$'\n'
  done
  if [[ $(<"$root/$rotation_doc") == *$'```\n'"$rows"'```'* ]]; then
    pass "$rotation_doc: the rotation table is the one that 200 runs walk"
  else
    fail "$rotation_doc lacks the table of 200 runs:"$'\n'"$rows"
  fi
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
        if (r == 2 * n) { s = ""; for (a = 0; a <= oldest; a++) if (a in age_seen) s = s (s == "" ? "" : ", ") a; at200 = s }
      }
      if (fewest != most || length(count) != 10) { print "uneven"; exit }
      printf "%d %d %d %d %d %d %d %d %s\n", most, shortest, longest, all_at, lo_recent, hi_recent, lo_old, hi_old, at200
    }')
  local each shortest longest all_at lo_recent hi_recent lo_old hi_old at200
  read -r each shortest longest all_at lo_recent hi_recent lo_old hi_old at200 <<<"$figures"
  at200=$(printf '%s' "$at200" | sed 's/\(.*\), /\1 and /')
  local doc_flat page_flat sentence
  doc_flat=$(flat "$(<"$root/$rotation_doc")")
  page_flat=$(flat "$(grep -v '^\.' "$page")")
  for sentence in "Every code is used $each times in 200 runs." \
    "Every code comes back after at least $shortest and at most $longest runs." \
    "All ten codes are in use from run $all_at on." \
    "the copies of the last $lo_recent to $hi_recent runs are always there, and the oldest of the ten copies is always between $lo_old and $hi_old runs old; after run 200, for example, the ten copies are $at200 runs old."; do
    if [[ $doc_flat == *"$sentence"* ]]; then pass "$rotation_doc: $sentence"; else
      fail "$rotation_doc does not say what the runs count: $sentence"
    fi
  done
  for sentence in "every code is used $each times, and every code comes back after at least $shortest and at most $longest runs." \
    "All ten codes are in use from run $all_at on; from then on the copies of the last $lo_recent to $hi_recent runs are always there, and the oldest copy is between $lo_old and $hi_old runs old."; do
    if [[ $page_flat == *"$sentence"* ]]; then pass "doc/tavisel.1: $sentence"; else
      fail "doc/tavisel.1 does not say what the runs count: $sentence"
    fi
  done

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
  if [[ $block_ok == yes ]]; then pass "four codes in every group of a block, four once per block"
  else fail "the blocks are not four codes in every group and four once per block"; fi
}

for file in "${markdown[@]}"; do read_markdown "$file"; done
read_page
for item in "$work"/items/*; do
  [[ $(<"$item/kind") == session ]] && run_session
done
run_commands
check_output_lines
crontab_line
recipe_nights
copies_room
host_alias
at_variable
install_command
interpreter_path
rotation

sessions=$(items session | wc -l)
echo "documented examples: $sessions sessions; $passed passed, $failed failed, $not_run_here not run here"
((failed == 0))
