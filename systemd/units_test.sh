#!/usr/bin/env bash
# Runs the job of every drop-in that README.md and doc/tavisel.1 show, through the command line
# of tavisel@.service as systemd starts it: ExecStart= split into words by systemd's rules, the
# job's WorkingDirectory= as the current folder, its Environment= on top of the manager's short
# one, standard input from /dev/null, and standard output and error into one file, as into the
# journal. The job's rotation is begun first by the run by hand that both documents show
# ("sudo tavisel -C ..."), since the service begins none. Where systemd-analyze is installed,
# the units and each drop-in are verified too. The absolute paths of a drop-in and of the run by
# hand are taken below a temporary root, so that its folders can be made; the program in
# ExecStart= is the one under test.
# Usage: systemd/units_test.sh PATH_TO_TAVISEL
set -uo pipefail

if (($# != 1)); then
  echo "usage: $0 PATH_TO_TAVISEL" >&2
  exit 2
fi
tavisel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
units=$root/systemd
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
pass() { echo "ok: $*"; }
fail() {
  echo "FAIL: $*"
  failed=1
}

# specifiers TEXT: TEXT with systemd's %% as %; any other specifier is one this test cannot
# stand in for.
specifiers() {
  local text=$1
  if [[ ${text//%%/} == *%* ]]; then
    fail "a specifier other than %% in: $text"
  fi
  printf '%s' "${text//%%/%}"
}

# exec_words LINE: the words of a command line as systemd splits ExecStart=, one a line in the
# array words: quotes group and are removed, a backslash escapes, $$ is a $. A $NAME or ${NAME}
# of systemd's own substitution is not used by the unit and fails here.
exec_words() {
  local line=$1 word="" quote="" c i started=0
  words=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ -n $quote ]]; then
      if [[ $c == "$quote" ]]; then quote=""
      elif [[ $c == \\ && $quote == '"' ]]; then i=$((i + 1)) word+=${line:i:1}
      else word+=$c; fi
    elif [[ $c == "'" || $c == '"' ]]; then quote=$c started=1
    elif [[ $c == \\ ]]; then i=$((i + 1)) word+=${line:i:1} started=1
    elif [[ $c == ' ' ]]; then
      ((started)) && words+=("$word")
      word="" started=0
    else word+=$c started=1; fi
  done
  ((started)) && words+=("$word")
  local k
  for k in "${!words[@]}"; do
    [[ ${words[k]//\$\$/} == *\$* ]] && fail "systemd's own \$ substitution in: ${words[k]}"
    words[k]=$(specifiers "${words[k]//\$\$/\$}")
  done
}

# setting FILE SECTION KEY: the last value of KEY in SECTION of a unit file.
setting() {
  awk -v section="[$2]" -v key="$3" '
    /^\[/ { in_section = ($0 == section); next }
    in_section && index($0, key "=") == 1 { value = substr($0, length(key) + 2) }
    END { printf "%s", value }' "$1"
}

# The drop-ins of the documents: the README's ```ini blocks and the page's literal displays
# that begin with [Unit], each into $work/jobs/N.conf.
mkdir "$work/jobs"
awk -v out="$work/jobs" '
  FILENAME ~ /README/ && /^```ini$/ { taking = 1; n++; next }
  FILENAME ~ /README/ && taking && /^```$/ { taking = 0; next }
  FILENAME !~ /README/ && /^\.Bd -literal/ { display = 1; first = 1; next }
  FILENAME !~ /README/ && /^\.Ed$/ { display = 0; taking = 0; next }
  display && first { first = 0; if ($0 == "[Unit]") { taking = 1; n++ } }
  taking { print > (out "/" n ".conf") }' "$root/README.md" "$root/doc/tavisel.1"
mapfile -t jobs < <(find "$work/jobs" -name '*.conf' | sort)
((${#jobs[@]} >= 2)) || fail "expected a job drop-in in README.md and in doc/tavisel.1"
for job in "${jobs[@]:1}"; do
  cmp -s "${jobs[0]}" "$job" || fail "the documents show different drop-ins"
done

exec_line=$(setting "$units/tavisel@.service" Service ExecStart)
exec_words "$exec_line"
program=()
for word in "${words[@]}"; do
  program+=("${word//\/usr\/bin\/tavisel/$tavisel}")
done
[[ ${program[*]} != "${words[*]}" ]] || fail "ExecStart= does not run /usr/bin/tavisel: $exec_line"

# run_job JOB FOLDER: one start of the service with that drop-in, its journal in $work/journal.
run_job() {
  local job=$1 folder=$2 environment assignment
  local -a env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin)
  environment=$(setting "$job" Service Environment)
  if [[ -n $environment ]]; then
    exec_words "$environment"
    for assignment in "${words[@]}"; do env+=("$assignment"); done
  fi
  (cd "$folder" && env -i "${env[@]}" "${program[@]}" </dev/null >>"$work/journal" 2>&1)
}

# The run by hand that begins a job's rotation: the same line in both documents, for the
# documented drop-in's folder and template.
mapfile -t by_hand < <(grep -h '^sudo tavisel -C ' "$root/README.md" "$root/doc/tavisel.1" | sort -u)
((${#by_hand[@]} == 1)) || fail "expected one run by hand in README.md and doc/tavisel.1: ${by_hand[*]}"

job_root=$work/root
sed "s#\([ =\"]\)/#\1$job_root/#g" "${jobs[0]}" >"$work/job.conf"
folder=$(setting "$work/job.conf" Service WorkingDirectory)
mounts=$(setting "$work/job.conf" Unit RequiresMountsFor)
[[ -n $folder && $mounts == "$folder" ]] \
  || fail "RequiresMountsFor= '$mounts' is not the job's folder '$folder'"
# The folder that the template saves: tar's "-C /home/me docs", or the first whole path, as in
# "cp -a /home/me/docs".
template=$(setting "$work/job.conf" Service Environment)
saved=$(grep -o -- "-C $job_root/[^ ]* [^ \"]*" <<<"$template" | sed 's/^-C //; s/ /\//')
[[ -n $saved ]] ||
  saved=$(grep -o -- " $job_root/[^ \"]*" <<<"$template" | head -n 1 | sed 's/^ //; s/\/$//')
[[ -n $saved ]] || fail "the documented template names no folder that it saves: $template"
mkdir -p "$folder" "$saved"
echo d >"$saved/d.txt"

# copies: the targets in the job's folder, each a copy of the saved folder (an archive that
# lists it, or a folder that holds its file), in the array copies; "bad" in it for any other.
list_copies() {
  local target name
  name=$(basename "$saved")
  copies=()
  for target in "$folder"/*; do
    [[ -e $target && $target != */Tavisel.dat ]] || continue
    if [[ -d $target && $(ls -A "$target") == d.txt ]] ||
      [[ $target == *.tgz && $(tar -tzf "$target" | tr '\n' ' ') == "$name/ $name/d.txt " ]]; then
      copies+=("$target")
    else
      copies+=(bad)
    fi
  done
}

# A start before the run by hand: refused with 53, nothing made or run.
status=0
run_job "$work/job.conf" "$folder" || status=$?
refusal="tavisel: no Tavisel.dat in $folder; --no-create starts no new rotation"
if ((status == 53)) && [[ -z $(ls -A "$folder") ]] && grep -Fxq "$refusal" "$work/journal"; then
  pass "a start before the run by hand fails with 53 and makes nothing"
else
  fail "a start before the run by hand: status $status, journal: $(<"$work/journal")"
fi

# The run by hand, as documented, then the job started on two nights: three copies of the saved
# folder beside the state file in the job's folder, and each start's lines in the journal.
hand=${by_hand[0]%%    #*}
hand=${hand#sudo }
hand=${hand// \// $job_root/}
hand_out=$(cd "$work" && env -i PATH=/usr/bin:/bin bash -c "${hand/#tavisel /\"\$0\" }" "$tavisel" 2>&1)
hand_status=$?
[[ $hand_status == 0 && $hand_out == *"tavisel: no Tavisel.dat in $folder; a new rotation starts here"* ]] ||
  fail "the run by hand: status $hand_status: $hand_out"
: >"$work/journal"
status=0
for _ in 1 2; do run_job "$work/job.conf" "$folder" || status=$?; done
list_copies
journal=$(<"$work/journal")
if ((status == 0 && ${#copies[@]} == 3)) && [[ -s $folder/Tavisel.dat &&
  $(grep -c '^Command is ' <<<"${journal//$'\r'/}") == 2 && $journal != *tavisel:* &&
  ${copies[*]} != *bad* ]]; then
  pass "the run by hand, then two starts of the documented job: three copies and the state file in its folder"
else
  fail "the documented job: status $status, copies: ${copies[*]}, journal:"$'\n'"$journal"
fi

# A job whose drop-in gives no template does not run: no state file, and the journal says why.
grep -v '^Environment=' "$work/job.conf" >"$work/no-template.conf"
mkdir "$work/empty"
: >"$work/journal"
status=0
run_job "$work/no-template.conf" "$work/empty" || status=$?
if ((status != 0)) && [[ ! -e $work/empty/Tavisel.dat ]] &&
  grep -q 'TAVISEL_TEMPLATE: is not set' "$work/journal"; then
  pass "a job without a template fails and leaves no state file"
else
  fail "a job without a template: status $status, journal: $(<"$work/journal")"
fi

# systemd's own check of the units, with the documented drop-in of an instance.
if command -v systemd-analyze >/dev/null; then
  mkdir -p "$work/units/tavisel@docs.service.d"
  cp "$units"/tavisel@.service "$units"/tavisel@.timer "$work/units/"
  cp "${jobs[0]}" "$work/units/tavisel@docs.service.d/job.conf"
  if out=$(SYSTEMD_UNIT_PATH=$work/units: systemd-analyze verify --man=no tavisel@docs.service \
    tavisel@docs.timer 2>&1) && [[ -z $out ]]; then
    pass "systemd-analyze verify: the units and the drop-in"
  else fail "systemd-analyze verify:"$'\n'"$out"; fi
else
  echo "not run here: systemd-analyze is not installed"
fi
((failed == 0))
