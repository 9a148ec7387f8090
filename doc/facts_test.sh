#!/usr/bin/env bash
# Compares the facts that the documents repeat with their one home in the code: the error
# messages (src/failure/run_error.cc, numbered in src/error_number.h), the tables from system
# errors to error numbers (src/platform/errors_posix.cc and errors_windows.cc), the options (the program's
# --help), the exit statuses (the program's own runs), the wait for the state file's lock
# (src/state/state_file.cc) and the tests that skip where they do not run as root (their
# sources, src/*/*_test.cc). The copies are the Markdown tables of README.md and doc/*.md,
# found by their header rows wherever they stand, and the lines of doc/tavisel.1 that state the
# same facts. Any difference fails. Last, every link of those pages to a file of the tree, or
# to a heading of a page, must lead to one, since pages that move facts between them link where
# the facts went.
# Usage: doc/facts_test.sh PATH_TO_TAVISEL
# Backquotes in single quotes are Markdown here.
# shellcheck disable=SC2016
set -uo pipefail

if (($# != 1)); then
  echo "usage: $0 PATH_TO_TAVISEL" >&2
  exit 2
fi
tavisel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
page=$root/doc/tavisel.1
markdown=("$root/README.md")
for file in "$root"/doc/*.md; do [[ -f $file ]] && markdown+=("$file"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
unset COMSPEC

failed=0
pass() { echo "ok: $*"; }
fail() {
  echo "FAIL: $*"
  failed=1
}
# same WHAT CODE_FILE DOC_FILE: the two sorted lists must be equal.
same() {
  if diff -u --label code --label document "$2" "$3" >"$work/diff"; then pass "$1"; else
    fail "$1 differs (- code, + document):"$'\n'"$(tail -n +3 "$work/diff")"
  fi
}

# tables HEADER: the rows of every Markdown table whose header row is HEADER, one row a line,
# cells joined by the byte 037; each table starts with a line "# FILE:LINE".
tables() {
  awk -v header="$1" -v root="$root/" '
    function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
    FNR == 1 { taking = 0 }
    taking && /^\|/ {
      if ($0 ~ /^\|[-| :]+\|$/) next
      n = split(substr($0, 2, length($0) - 2), cell, "|")
      row = trim(cell[1])
      for (i = 2; i <= n; i++) row = row "\037" trim(cell[i])
      print row
      next
    }
    { taking = 0 }
    trim($0) == header { taking = 1; file = FILENAME; sub(root, "", file); print "# " file ":" FNR }
  ' "${markdown[@]}"
}

# each_table HEADER FUNCTION: FUNCTION WHERE ROWS_FILE for every table of that header; fails
# when there is none.
each_table() {
  local header=$1 function=$2 where="" count=0 line
  : >"$work/rows"
  while IFS= read -r line; do
    if [[ $line == '# '* ]]; then
      [[ -n $where ]] && "$function" "$where" "$work/rows"
      where=${line#'# '}
      count=$((count + 1))
      : >"$work/rows"
    else
      printf '%s\n' "$line" >>"$work/rows"
    fi
  done < <(tables "$header")
  [[ -n $where ]] && "$function" "$where" "$work/rows"
  ((count)) || fail "no table with the header $header in README.md or doc/*.md"
}

# ---------------------------------------------------------------------------------------------
# The error messages: "NUMBER<tab>MESSAGE", by number.

awk '/^  k[A-Za-z]+ = [0-9]+,$/ { sub(/,$/, ""); print $1, $3 }' "$root/src/error_number.h" \
  >"$work/numbers"
awk -F'"' '/^    \{k[A-Za-z]+, "/ { name = $1; sub(/^    \{/, "", name); sub(/, $/, "", name)
                                      print name "\t" $2 }' "$root/src/error_number.h" \
  >"$work/texts"
awk -F'\t' 'NR == FNR { split($0, pair, " "); number[pair[1]] = pair[2]; next }
            { print number[$1] "\t" $2 }' "$work/numbers" "$work/texts" | sort -n >"$work/messages"
(($(wc -l <"$work/messages") >= 20)) || fail "read only $(wc -l <"$work/messages") error messages"

# The option words with their arguments' names in lower case (AGE in --help, age in the page).
lowered() { sed 's/ [A-Za-z]*$/\L&/' | sort; }

# A document's message may go on after the code's own text with ":" or " (" and its reasons.
documented_messages() {
  awk -F'\t' 'NR == FNR { message[$1] = $2; next }
    FNR == 1 { FS = "\037"; $0 = $0 }
    { m = message[$1]; text = $2
      if (m != "" && (text == m || index(text, m ": ") == 1 || index(text, m " (") == 1)) text = m
      print $1 "\t" text }' "$work/messages" "$1" | sort -n
}
error_table() {
  documented_messages "$2" >"$work/documented"
  same "$1: the error messages" "$work/messages" "$work/documented"
}
each_table '| Number | Message |' error_table

# The page's list in EXIT STATUS: ".It NUMBER" and the message on the next line.
awk '/^\.Sh / { in_status = ($0 == ".Sh EXIT STATUS") }
     in_status && /^\.It [0-9]+$/ { number = $2; next }
     in_status && number != "" { print number "\037" $0; number = "" }' "$page" >"$work/page_rows"
documented_messages "$work/page_rows" >"$work/documented"
same "doc/tavisel.1: the error messages" "$work/messages" "$work/documented"

# ---------------------------------------------------------------------------------------------
# The tables from system errors to error numbers: "NAME OPEN TRANSFER", by name, and the row
# "any other" for a name the table lacks.

# code_mappings SOURCE TABLE: the rows of the table of that name in SOURCE. A constant of the
# program's own, such as kDiskQuotaExceeded for a name that some headers lack, stands for the
# system's name ERROR_DISK_QUOTA_EXCEEDED.
code_mappings() {
  awk -v table="$2" '
    function snake(name) { gsub(/[A-Z]/, "_&", name); return "ERROR" toupper(substr(name, 2)) }
    FNR == NR && /^  k[A-Za-z]+ = [0-9]+,$/ { sub(/,$/, ""); number[$1] = $3; next }
    index($0, table "[] = {") { taking = 1; next }
    taking && /^};/ { taking = 0 }
    taking && /^    \{/ {
      gsub(/[{},]/, " ")
      name = $1
      if (name ~ /^k/) name = snake(name)
      transfer = number[$3]
      # The number on a character device, where it differs from the disk.
      if ($5 ~ /^k/) transfer = transfer "; " number[$5] " on a character device"
      print name, number[$2], transfer
    }
    /^constexpr ErrorNumber kUnmappedError = / { sub(/;$/, ""); unmapped = number[$5] }
    END { print "any-other", unmapped, unmapped }' "$root/src/error_number.h" "$1" | sort
}
# documented_mappings ROWS: the rows of a document's table, one name a line.
documented_mappings() {
  awk -F'\037' '{ n = split($1, names, ", ")
                for (i = 1; i <= n; i++) { name = names[i]; gsub(/`/, "", name); sub(/ \(.*\)$/, "", name)
                                           if (name == "any other") name = "any-other"
                                           print name, $2, $3 } }' "$1" | sort
}
code_mappings "$root/src/platform/errors_posix.cc" kErrnoMappings >"$work/posix"
code_mappings "$root/src/platform/errors_windows.cc" kSystemErrorMappings >"$work/windows"
(($(wc -l <"$work/posix") >= 10 && $(wc -l <"$work/windows") >= 10)) \
  || fail "read too few rows of the tables of errors_posix.cc and errors_windows.cc"
posix_table() {
  documented_mappings "$2" >"$work/documented"
  same "$1: the errno table of src/platform/errors_posix.cc" "$work/posix" "$work/documented"
}
windows_table() {
  documented_mappings "$2" >"$work/documented"
  same "$1: the system error table of src/platform/errors_windows.cc" "$work/windows" \
    "$work/documented"
}
each_table '| `errno` | Open or create | Read or write |' posix_table
each_table '| System error | Open or create | Read or write |' windows_table

# ---------------------------------------------------------------------------------------------
# The options: those of --help, each of which the program takes, against the README's table
# and the page's list in OPTIONS. "--", which ends the options, is prose in both documents.

(cd "$work" && "$tavisel" --help) >"$work/help" || fail "tavisel --help ended with $?"
sed -n '/^Options:$/,/^$/p' "$work/help" | grep -o '^  -[^ ].*' |
  sed 's/^ *//; s/  .*//' | grep -vx -- '--' | lowered >"$work/options"
(($(wc -l <"$work/options") >= 3)) || fail "--help lists too few options"
mkdir "$work/option"
while IFS= read -r option; do
  argument=()
  [[ $option == *' '[a-z]* ]] && argument=(1h)
  for word in ${option//,/ }; do
    [[ $word == -* ]] || continue
    (cd "$work/option" && COMSPEC=/bin/true "$tavisel" "$word" "${argument[@]}" true \
      >/dev/null 2>"$work/option.err" </dev/null)
    if grep -q 'unknown option' "$work/option.err"; then fail "tavisel does not know $word"; fi
  done
done <"$work/options"
# --directory=DIR is another spelling of -C DIR, as --check=AGE is of --check AGE.
sed -E 's/, --[a-z-]+=[A-Za-z]+$//' "$work/options" | lowered >"$work/options_compared"
option_table() {
  # --check=AGE is another spelling of --check AGE, which --help shows.
  cut -d $'\037' -f1 "$2" | tr -d '`' | sed -E 's/, --[a-z-]+=[A-Za-z]+$//' | lowered >"$work/documented"
  same "$1: the options of --help" "$work/options_compared" "$work/documented"
}
each_table '| Option | What it does |' option_table
awk '/^\.Sh / { in_options = ($0 == ".Sh OPTIONS") }
     in_options && /^\.It Fl / {
       sub(/^\.It /, ""); gsub(/\\-/, "-"); gsub(/Fl /, "-"); gsub(/ Ar /, " "); gsub(/ ,/, ",")
       print }' "$page" | lowered | sed -E 's/, --[a-z-]+ Ns = Ns [A-Za-z]+$//' >"$work/documented"
same "doc/tavisel.1: the options of --help" "$work/options_compared" "$work/documented"

# ---------------------------------------------------------------------------------------------
# The exit statuses, as the program's runs give them: "CASE STATUS".

# status CASE SETUP COMMAND...: runs COMMAND in a new folder after SETUP, and records its status.
status() {
  local case=$1 setup=$2 dir
  shift 2
  dir=$(mktemp -d "$work/run.XXXXXX")
  (cd "$dir" && eval "$setup" && "$@" >"$dir.out" 2>/dev/null </dev/null)
  printf '%s %s %s\n' "$case" "$?" "$(head -c 20 "$dir.out" | grep -o '^[A-Z]*')" >>"$work/statuses"
}
: >"$work/statuses"
status history : "$tavisel" /HISTORY
status usage : "$tavisel"
status help : "$tavisel" --help
status version : "$tavisel" --version
status dry-run : "$tavisel" -n 'echo @'
status bad-option : "$tavisel" -x
status signal : "$tavisel" 'kill -TERM $$'
status fresh 'COMSPEC=/bin/true "$tavisel" @ >/dev/null 2>&1' "$tavisel" --check 1h
status stale : "$tavisel" --check 1h
status bad-age : "$tavisel" --check 1x
status unreadable 'mkdir Tavisel.dat' "$tavisel" --check 1h
# measured CASE: the status of that case; word CASE: the first word of its output.
measured() { awk -v c="$1" '$1 == c { print $2 }' "$work/statuses"; }
word() { awk -v c="$1" '$1 == c { print $3 }' "$work/statuses"; }
[[ $(measured signal) == 143 ]] || fail "a command ended by SIGTERM gave $(measured signal), not 128 + 15"

# expect WHERE CASE DOCUMENTED: the documented status of a case against the measured one.
expect() {
  if [[ $3 == "$(measured "$2")" ]]; then pass "$1: $2 ends with $3"; else
    fail "$1 says $2 ends with '$3'; the program ends it with $(measured "$2")"
  fi
}

# The README's table of modes: each mode the first cell names, with the status of the second.
declare -A mode_case=([/HISTORY]=history ["usage screen"]=usage [--help]=help
  [--version]=version [--dry-run]=dry-run ["a bad option"]=bad-option)
declare -A check_case=([fresh]=fresh ["stale or none"]=stale ["a bad AGE"]=bad-age
  [unreadable]=unreadable)
mode_table() {
  local where=$1 modes statuses mode pair named=0
  while IFS=$'\037' read -r modes statuses; do
    modes=${modes//\`/}
    if [[ $modes == '--check AGE' ]]; then
      while IFS= read -r pair; do
        [[ -n ${check_case[${pair#* }]:-} ]] || { fail "$where: an unknown case: $pair"; continue; }
        expect "$where" "${check_case[${pair#* }]}" "${pair%% *}"
        named=$((named + 1))
      done < <(sed 's/ (.*//; s/, /\n/g' <<<"$statuses")
      continue
    fi
    while IFS= read -r mode; do
      [[ -n ${mode_case[$mode]:-} ]] || continue
      expect "$where" "${mode_case[$mode]}" "$statuses"
      named=$((named + 1))
    done < <(printf '%s\n' "${modes//, /$'\n'}")
    [[ $modes == 'backup run' && $statuses != *'128 plus the signal number'* ]] &&
      fail "$where: the backup run's status is no longer 128 plus the signal number"
  done <"$2"
  ((named >= 10)) || fail "$where: the table names only $named of the cases"
}
each_table '| Mode | Exit status |' mode_table

# The README's table of --check: status and first word of its line.
check_table() {
  local number first case
  while IFS=$'\037' read -r number first _; do
    case ${first//\`/} in
      OK) case=fresh ;; STALE) case=stale ;; UNKNOWN) case=unreadable ;; '') case=bad-option ;;
      *) fail "$1: an unknown first word $first"; continue ;;
    esac
    expect "$1" "$case" "$number"
    [[ $(word "$case") == "${first//\`/}" ]] || fail "$1: $case writes '$(word "$case")'"
  done <"$2"
}
each_table '| Status | First word | When |' check_table

# The page: its sentences on the statuses, with the macros taken out of the text.
flat_page=$(sed 's/^\.[A-Z][a-z] //; s/^\.[A-Z][a-z]$//; s/\\-/-/g' "$page" | tr '\n' ' ' |
  tr -s ' ' | sed 's/ \([,.;)]\)/\1/g')
# page_status PATTERN CASE: PATTERN's one group is the status that the page gives CASE.
page_status() {
  if [[ $flat_page =~ $1 ]]; then expect "doc/tavisel.1" "$2" "${BASH_REMATCH[1]}"; else
    fail "doc/tavisel.1 no longer says: $1"
  fi
}
page_status 'OK \(exit status ([0-9]+)\)' fresh
page_status 'STALE \(([0-9]+)\)' stale
page_status 'UNKNOWN \(([0-9]+)\)' unreadable
page_status 'UNKNOWN \(([0-9]+)\) when the state file cannot be read, its directory is gone, or the age,' \
  bad-age
page_status 'n end with ([0-9]+), a bad option' history
page_status 'a bad option or a -?C directory that cannot be entered with ([0-9]+);' bad-option
page_status 'Any other option is a usage error, told on standard error, with exit status ([0-9]+) \(' \
  bad-option
[[ $flat_page == *'or 128 plus the signal number when a signal ended the command'* ]] ||
  fail "doc/tavisel.1 no longer says 128 plus the signal number"

# ---------------------------------------------------------------------------------------------
# The wait for another program's lock, in words in every document.

wait_ms=$(sed -n 's/^constexpr int kLockWaitMs = \([0-9]*\);$/\1/p' "$root/src/state/state_file.cc")
numbers=(zero one two three four five six seven eight nine ten)
if [[ -z $wait_ms ]] || ((wait_ms % 1000 != 0 || wait_ms / 1000 > 10)); then
  fail "the lock wait of state_file.cc, '$wait_ms' ms, is no whole number of seconds to ten"
else
  seconds=${numbers[wait_ms / 1000]}
  for file in "${markdown[@]}" "$page"; do
    text=$(tr '\n' ' ' <"$file" | tr -s ' ')
    said=$(grep -o 'holds the lock for more than [a-z]* seconds*' <<<"$text" | awk '{ print $7 }')
    [[ -z $said && $file == "$page" ]] && fail "doc/tavisel.1 does not tell the lock wait"
    for word in $said; do
      if [[ $word == "$seconds" ]]; then pass "${file#"$root"/}: the lock wait, $word seconds"
      else fail "${file#"$root"/} says the lock wait is $word seconds; the code waits $seconds"; fi
    done
  done
fi
# ---------------------------------------------------------------------------------------------
# The tests that skip where they do not run as root: "SUITE.NAME<037>REASON", from the skips
# under RunningAsRoot() in the tests' sources, and from the documents' table.

awk '/^TEST(_F)?\(/ { name = $0; sub(/^TEST(_F)?\(/, "", name); sub(/\).*/, "", name)
                       sub(/, /, ".", name) }
     /RunningAsRoot\(\)\) GTEST_SKIP\(\) << "/ { split($0, part, "\""); print name "\037" part[2] }' \
  "$root"/src/*/*_test.cc | sort >"$work/root_skips"
[[ -s $work/root_skips ]] || fail "found no test that skips where it does not run as root"
root_skip_table() {
  awk -F'\037' '{ test = $1; gsub(/`/, "", test); reason = $2; sub(/.*\(`/, "", reason)
                  sub(/`\)$/, "", reason); print test "\037" reason }' "$2" | sort >"$work/documented"
  same "$1: the tests skipped as a user other than root" "$work/root_skips" "$work/documented"
}
each_table '| Test | Skipped as another user, because |' root_skip_table

# ---------------------------------------------------------------------------------------------
# The links of README.md and doc/*.md: to a file of the tree, and to a heading of a page, whose
# anchor is made as the pages' host makes it (lower case, punctuation dropped, blanks as
# hyphens).

headings() {
  sed -n 's/^#\{1,6\} //p' "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}
links=0
for file in "${markdown[@]}"; do
  while IFS= read -r link; do
    links=$((links + 1))
    target=${link%%#*} anchor=""
    [[ $link == *'#'* ]] && anchor=${link#*#}
    path=$file
    [[ -n $target ]] && path=$(dirname "$file")/$target
    where="${file#"$root"/} links $link"
    if [[ ! -e $path ]]; then
      fail "$where, which is not in the tree"
    elif [[ -n $anchor ]] && ! headings "$path" | grep -qx -- "$anchor"; then
      fail "$where, a heading that ${path#"$root"/} does not have"
    fi
  done < <(grep -o '](\([^)]*\))' "$file" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*:')
done
if ((links > 0)); then pass "$links links of README.md and doc/*.md lead to a file and heading"
else fail "read only $links links of README.md and doc/*.md"; fi
((failed == 0))
