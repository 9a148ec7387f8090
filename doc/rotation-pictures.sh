#!/usr/bin/env bash
# Draws the rotation from the program's own runs, so that the pictures of the README cannot drift
# from the table in the program:
#   rotation.svg        with one run a day from a new state file, the days of the copies that
#                       the ten targets hold after day 30 and after day 100, on a calendar;
#   rotation-daily.svg  with one run a day, the age in days of the oldest and of the newest copy
#                       over a year of 365 runs.
# The program runs 365 times in a scratch folder with COMSPEC=/bin/true, so that every run's
# command succeeds and does nothing; the codes are read from its "Command is" lines. Nothing in
# the pictures depends on the date, so the same program always draws the same bytes.
#
# Usage: doc/rotation-pictures.sh PATH_TO_TAVISEL [FOLDER]   writes both files into FOLDER
#                                                            (doc/ when none is given)
#        doc/rotation-pictures.sh --check PATH_TO_TAVISEL    draws them into a scratch folder and
#                                                            ends with 1 when they differ from
#                                                            the files in doc/
set -euo pipefail
# Numbers with a decimal point, whatever the caller's locale.
export LC_ALL=C

usage() {
  echo "usage: $0 PATH_TO_TAVISEL [FOLDER]" >&2
  echo "       $0 --check PATH_TO_TAVISEL" >&2
  exit 2
}
check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
  (($# == 1)) || usage
else
  (($# == 1 || $# == 2)) || usage
fi
doc=$(cd "$(dirname "$0")" && pwd)
tavisel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[[ -x $tavisel ]] || { echo "$0: $1 is not a program" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ((check)); then out=$scratch/pictures; mkdir "$out"; else out=${2:-$doc}; fi

runs=365
codes=$(cd "$scratch" && for _ in $(seq "$runs"); do
  env COMSPEC=/bin/true TZ=UTC LC_ALL=C "$tavisel" @ || exit 1
done | tr -d '\r' | sed -n 's/^Command is "\([0-9]\)"$/\1/p' | tr -d '\n') ||
  { echo "$0: a run of $tavisel failed" >&2; exit 1; }
if ((${#codes} != runs)); then
  echo "$0: $runs runs of $tavisel gave ${#codes} codes: $codes" >&2
  exit 1
fi

# Both pictures from the string of codes. Arrays are walked
# by index only, never with "for (k in a)", whose order differs between awks.
awk -v codes="$codes" -v first_out="$out/rotation.svg" -v daily_out="$out/rotation-daily.svg" '
function head(file, width, height, title) {
  printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" >file
  printf "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"12\">\n", width, height, width, height >file
  printf "<title>%s</title>\n", title >file
  printf "<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", width, height >file
  printf "<text x=\"%d\" y=\"20\" font-size=\"14\" font-weight=\"bold\">%s</text>\n", left, title >file
}
function text(file, x, y, anchor, s) {
  printf "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\">%s</text>\n", x, y, anchor, s >file
}
function line(file, x1, y1, x2, y2, style) {
  printf "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" %s/>\n", x1, y1, x2, y2, style >file
}
# The grid, the tick labels and the axis titles of a plot whose x runs from 1 to n.
function axes(file, n, xstep, ymax, ystep, xtitle, ytitle,    v, x, y) {
  for (v = 0; v <= ymax; v += ystep) {
    y = ypos(v)
    line(file, left, y, left + plot_w, y, "stroke=\"#d8d8d8\" stroke-width=\"1\"")
    text(file, left - 6, y + 4, "end", v)
  }
  for (v = 0; v <= n; v += xstep) {
    x = xpos(v < 1 ? 1 : v)
    line(file, x, top, x, top + plot_h, "stroke=\"#d8d8d8\" stroke-width=\"1\"")
    text(file, x, top + plot_h + 16, "middle", v < 1 ? 1 : v)
  }
  if (n % xstep) text(file, xpos(n), top + plot_h + 16, "middle", n)
  line(file, left, top + plot_h, left + plot_w, top + plot_h, "stroke=\"#000000\" stroke-width=\"1\"")
  line(file, left, top, left, top + plot_h, "stroke=\"#000000\" stroke-width=\"1\"")
  text(file, left + plot_w / 2, top + plot_h + 34, "middle", xtitle)
  printf "<text x=\"14\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 14 %.1f)\">%s</text>\n", top + plot_h / 2, top + plot_h / 2, ytitle >file
}
function xpos(run) { return left + (run - 0.5) * plot_w / xruns }
function ypos(age) { return top + plot_h - age * plot_h / yspan }

# last[code]: the run that last used the code, up to run r; oldest[r]: the oldest copy after r.
function walk(n,    r, c, k, a) {
  split("", last)
  all_at = 0
  for (r = 1; r <= n; r++) {
    c = substr(codes, r, 1)
    used_at[r] = c
    last[c] = r
    oldest[r] = 0; newest[r] = n; in_use = 0
    for (k = 0; k <= 9; k++) {
      if (!(k in last)) continue
      in_use++
      a = r - last[k]
      if (a > oldest[r]) oldest[r] = a
      if (a < newest[r]) newest[r] = a
      if (a > max_age) max_age = a
    }
    if (in_use == 10 && !all_at) all_at = r
  }
}

# One strip of the calendar: the 56 days up to day n, a cell each, today on the right, and a
# dot on the day of each copy that the ten targets hold after day n, its code above it.
function calendar_strip(file, n, y,    k, a, x, copies, oldest_age, cell_y) {
  split("", last)
  for (r = 1; r <= n; r++) last[substr(codes, r, 1)] = r
  copies = 0; oldest_age = 0
  for (k = 0; k <= 9; k++) {
    if (!(k in last)) continue
    copies++
    if (n - last[k] > oldest_age) oldest_age = n - last[k]
  }
  printf "<text x=\"%d\" y=\"%d\"><tspan font-weight=\"bold\">After day %d:</tspan> %s, the newest made today, the oldest %d days old%s</text>\n", left, y, n, copies == 10 ? "all ten copies" : copies " copies", oldest_age, copies < 10 ? " (" 10 - copies " codes not used yet)" : "" >file
  cell_y = y + 26
  for (a = 0; a < cal_days && a < n; a++) {
    printf "<rect x=\"%.1f\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"#e8e8e8\"/>\n", cal_x(a) - cell / 2 + 0.5, cell_y, cell - 1, cell_h >file
  }
  if (n < cal_days) {
    x = (cal_x(cal_days - 1) + cal_x(n)) / 2
    printf "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#888888\">before day 1</text>\n", x, cell_y + cell_h / 2 + 4 >file
  }
  for (a = 7; a < cal_days; a += 7) {
    x = cal_x(a) + cell / 2
    if (a <= n) line(file, x, cell_y - 2, x, cell_y + cell_h + 2, "stroke=\"#666666\" stroke-width=\"1\"")
    text(file, x, cell_y + cell_h + 15, "middle", a / 7 (a == 7 ? " week" : " weeks"))
  }
  text(file, cal_x(0) + cell / 2, cell_y + cell_h + 15, "end", "today")
  for (k = 0; k <= 9; k++) {
    if (!(k in last)) continue
    x = cal_x(n - last[k])
    printf "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5.5\" fill=\"#2166ac\"/>\n", x, cell_y + cell_h / 2 >file
    printf "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\" font-weight=\"bold\">%d</text>\n", x, cell_y - 4, k >file
  }
}
# The x of the middle of the cell of the day a days before today.
function cal_x(a) { return left + (cal_days - 1 - a + 0.5) * cell }

function first_picture(    file) {
  file = first_out
  left = 50; cal_days = 56; cell = 12.5; cell_h = 14
  head(file, 800, 220, "One run a day: where the ten copies stand on the calendar")
  text(file, left, 40, "start", "a grey cell for each day with its run, a dot on the day of each copy that the targets hold, its code above it")
  calendar_strip(file, 30, 72)
  calendar_strip(file, 100, 158)
  printf "</svg>\n" >file
  close(file)
}

function polyline(file, n, which, style,    r, points) {
  points = ""
  for (r = 1; r <= n; r++)
    points = points sprintf("%s%.1f,%.1f", r > 1 ? " " : "", xpos(r), ypos(which == "oldest" ? oldest[r] : newest[r]))
  printf "<polyline fill=\"none\" points=\"%s\" %s/>\n", points, style >file
}

function daily_picture(n,    file, r, band) {
  file = daily_out
  max_age = 0
  walk(n)
  left = 50; top = 62; plot_w = 730; plot_h = 154; xruns = n
  yspan = (int(max_age / 7) + 1) * 7
  head(file, 800, top + plot_h + 48, "One run a day: the age in days of the oldest and of the newest copy over a year")
  line(file, left, 40, left + 18, 40, "stroke=\"#b2182b\" stroke-width=\"2.5\"")
  text(file, left + 22, 44, "start", "the oldest copy")
  line(file, left + 130, 40, left + 148, 40, "stroke=\"#2166ac\" stroke-width=\"2.5\"")
  text(file, left + 152, 44, "start", "the newest copy (that day\047s run)")
  printf "<rect x=\"%d\" y=\"34\" width=\"18\" height=\"12\" fill=\"#f4d8c8\"/>\n", left + 350 >file
  text(file, left + 372, 44, "start", "the other eight copies are in between")
  axes(file, n, 50, yspan, 7, "day of one run a day, from a new state file", "age in days")
  band = ""
  for (r = 1; r <= n; r++) band = band sprintf("%.1f,%.1f ", xpos(r), ypos(oldest[r]))
  for (r = n; r >= 1; r--) band = band sprintf("%.1f,%.1f%s", xpos(r), ypos(newest[r]), r > 1 ? " " : "")
  printf "<polygon points=\"%s\" fill=\"#f4d8c8\"/>\n", band >file
  polyline(file, n, "oldest", "stroke=\"#b2182b\" stroke-width=\"1.5\"")
  polyline(file, n, "newest", "stroke=\"#2166ac\" stroke-width=\"2.5\"")
  printf "</svg>\n" >file
  close(file)
}

BEGIN {
  split("#4e79a7 #f28e2b #e15759 #76b7b2 #59a14f #edc948 #b07aa1 #ff9da7 #9c755f #555555", palette, " ")
  for (k = 0; k <= 9; k++) colour[k] = palette[k + 1]
  first_picture()
  daily_picture(length(codes))
}'

if ((check)); then
  status=0
  for picture in rotation.svg rotation-daily.svg; do
    if ! cmp -s "$out/$picture" "$doc/$picture"; then
      echo "doc/$picture differs from what the program draws (- committed, + drawn):"
      diff -u --label committed --label drawn "$doc/$picture" "$out/$picture" | tail -n +3 | head -n 40
      status=1
    fi
  done
  ((status == 0)) && echo "doc/rotation.svg and doc/rotation-daily.svg are what $runs runs of the program draw"
  ((status == 0)) || echo "to draw them again: bash doc/rotation-pictures.sh build/tavisel"
  exit "$status"
fi
