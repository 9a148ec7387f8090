#!/bin/sh
# Runs the console tests of the Windows build (WindowsConsoleTest) with a terminal of 80 by 24
# cells around wine, which then gives the test binary a console of that size, and checks their
# report: some ran, none failed, none was skipped.
# Usage: console_tests.sh WINE64 TEST_BINARY REPORT
set -eu
wine64=$1 binary=$2 report=$3
rm -f "$report"
status=0
script -qec "stty cols 80 rows 24 && '$wine64' '$binary' --gtest_filter='WindowsConsoleTest.*' \
  --gtest_output='json:Z:$report'" /dev/null </dev/null >/dev/null 2>&1 || status=$?
if [ ! -f "$report" ]; then
  echo "no report: the test binary ended with status $status" >&2
  exit 1
fi
cat "$report"
grep -q '"tests": [1-9]' "$report" && grep -q '"failures": 0,' "$report" &&
  ! grep -q '"result": "SKIPPED"' "$report" && [ "$status" -eq 0 ]
