#!/usr/bin/env bash
# Runs one unit test of the Windows build under Wine (tools/wine_run.sh), as
# ctest's emulator: with Wine's own error messages on, and a line saying
# with what status it ended when that is not 0. A Wine program has been seen
# to end at once with no output at all; when it does again, the test's log
# tells what Wine said and the status it gave, rather than nothing.
#   tools/wine_test_run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
set -uo pipefail
status=0
SOLVARRA_WINEDEBUG=-all,err+all bash "$(dirname "$0")/wine_run.sh" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "wine_test_run.sh: ${2##*/} ended with status $status" >&2
fi
exit "$status"
