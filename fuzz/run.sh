#!/usr/bin/env bash
# Builds the fuzz harnesses and runs each for a bounded time.
#   fuzz/run.sh [seconds per harness, default 30] [parallel workers, default 1]
# The committed corpus folders seed each run and stay untouched, except that an input which
# fails a harness is copied into its folder as a regression case; the exit status is then 1.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
workers=${2:-1}
harnesses=(command_words option_values parse_number state_file)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

found=0
for harness in "${harnesses[@]}"; do
  seeds=fuzz/corpus/$harness
  work=build-fuzz/corpus/$harness
  artifacts=build-fuzz/artifacts/$harness
  log=build-fuzz/$harness.log
  mkdir -p "$work" "$artifacts"
  rm -f "$artifacts"/*
  options=(-max_total_time="$seconds" -max_len=200 -timeout=10 -rss_limit_mb=2048
           -artifact_prefix="$artifacts/" -print_final_stats=1)
  if ((workers > 1)); then options+=(-fork="$workers"); fi
  status=0
  "build-fuzz/fuzz/fuzz_$harness" "${options[@]}" "$work" "$seeds" >"$log" 2>&1 || status=$?
  # The count of executions: the last status line of fork mode, else the final statistics.
  if ((workers > 1)); then
    runs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
  else
    runs=$(grep -oE 'number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  fi
  echo "fuzz_$harness: ${runs:-0} executions in ${seconds} s, exit status $status"
  kept=0
  for input in "$artifacts"/*; do
    [[ -f $input ]] || continue
    cp "$input" "$seeds/"
    echo "  kept $seeds/$(basename "$input")"
    kept=1
  done
  if ((status != 0 || kept)); then
    found=1
    tail -n 40 "$log"
  fi
done
exit "$found"
