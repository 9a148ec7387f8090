#!/bin/sh
# Checks a manual page in mdoc: with mandoc's strict lint where mandoc is installed, else with
# groff's warnings where groff is, and always with the structural checks below, which need only
# awk. Any message fails the check.
# Usage: doc/lint-manual.sh PAGE
set -u
if [ $# -ne 1 ]; then
  echo "usage: $0 PAGE" >&2
  exit 2
fi
page=$1
status=0

if command -v mandoc >/dev/null 2>&1; then
  out=$(mandoc -Tlint -W warning "$page" 2>&1)
  [ $? -eq 0 ] && [ -z "$out" ] || { printf 'mandoc -Tlint:\n%s\n' "$out"; status=1; }
  echo "checked with mandoc -Tlint -W warning"
elif command -v groff >/dev/null 2>&1; then
  out=$(groff -mandoc -ww -z "$page" 2>&1)
  [ $? -eq 0 ] && [ -z "$out" ] || { printf 'groff -ww:\n%s\n' "$out"; status=1; }
  echo "checked with groff -mandoc -ww"
fi

# The structure: the prologue, NAME, SYNOPSIS and DESCRIPTION first, the other sections in
# their usual order, known macros only, balanced lists and displays, no blank lines and no
# blanks at line ends.
awk '
function problem(text) { printf "%s:%d: %s\n", FILENAME, FNR, text; failed = 1 }
BEGIN {
  split("Dd Dt Os Sh Ss Pp Nm Nd Ar Fl Cm Op Oo Oc Ic Ev Pa Va Dv Er Fn Fa Ft Xr Sx Bl El It " \
        "Bd Ed D1 Dl Ql Sq Dq Qq Pq Po Pc Bq Bo Bc Ns No Em Sy Li Lk Mt An Ta Tn St Ex Rv In Cd " \
        "Ad Ap Sm Bf Ef Bk Ek Rs Re %A %T %D %B %J %N %O %P %Q %R %U %V ie el \\}", names, " ")
  for (i in names) known[names[i]] = 1
  split("NAME LIBRARY SYNOPSIS DESCRIPTION CONTEXT OPTIONS IMPLEMENTATION_NOTES RETURN_VALUES " \
        "ENVIRONMENT FILES EXIT_STATUS EXAMPLES DIAGNOSTICS COMPATIBILITY ERRORS SEE_ALSO " \
        "STANDARDS HISTORY AUTHORS CAVEATS BUGS SECURITY_CONSIDERATIONS", order, " ")
  for (i in order) rank[order[i]] = i + 0
  last_rank = 0; prologue = 0; lists = 0; displays = 0; sections = 0
}
/^\.\\"/ { next }
/^$/ { problem("blank line"); next }
/[ \t]$/ { problem("blank at the end of the line") }
/^[.\047]/ {
  macro = substr($1, 2)
  if (!(macro in known)) problem("unknown macro ." macro)
  if (prologue < 3) {
    expected = prologue == 0 ? "Dd" : prologue == 1 ? "Dt" : "Os"
    if (macro != expected) problem("the prologue needs ." expected " here")
    prologue++
  }
  if (macro == "Sh") {
    name = $2; for (i = 3; i <= NF; i++) name = name "_" $i
    sections++
    if (sections <= 3 && name != order[sections == 3 ? 4 : sections == 2 ? 3 : 1]) {
      problem("section " sections " must be " (sections == 1 ? "NAME" : sections == 2 ? "SYNOPSIS" : "DESCRIPTION"))
    }
    if (name in rank) {
      if (rank[name] < last_rank) problem("section " name " out of the usual order")
      last_rank = rank[name]
    }
    if (name == "NAME") in_name = 1; else in_name = 0
  }
  if (macro == "Nd" && in_name) has_nd = 1
  if (macro == "Bl") lists++
  if (macro == "El" && --lists < 0) problem(".El without .Bl")
  if (macro == "Bd") displays++
  if (macro == "Ed" && --displays < 0) problem(".Ed without .Bd")
}
END {
  if (prologue < 3) problem("no .Dd .Dt .Os prologue")
  if (!has_nd) problem("no .Nd in the NAME section")
  if (lists != 0) problem("a .Bl without its .El")
  if (displays != 0) problem("a .Bd without its .Ed")
  exit failed
}' "$page" || status=1
echo "checked the structure with awk"
exit $status
