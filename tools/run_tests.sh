#!/usr/bin/env bash
# Quiet build and test steps for `make test`: what passes prints one line or
# nothing, what fails prints in full.
#   tools/run_tests.sh build DIR CMAKE-ARGS...  configure and build DIR; the
#                                               output goes to DIR/build.log
#                                               and is shown only on failure
#   tools/run_tests.sh test DIR [CTEST-ARGS...] run DIR's tests; the whole
#                                               output goes to DIR/test.log,
#                                               and only the failing tests'
#                                               output and the summary show,
#                                               the summary line headed by
#                                               $SUITE ("plain: 100% tests
#                                               passed ..."), and each skipped
#                                               test with the reason it gave
# The exit status is that of the failing step, or 0.
set -euo pipefail

step=${1:?usage: run_tests.sh build|test DIR ...}
dir=${2:?usage: run_tests.sh build|test DIR ...}
shift 2
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

case "$step" in
  build)
    mkdir -p "$dir"
    log="$dir/build.log"
    if ! { cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j "$jobs"; } >"$log" 2>&1; then
      cat "$log"
      echo "Build of $dir failed; its output is in $log" >&2
      exit 1
    fi
    ;;
  test)
    [ -d "$dir" ] || { echo "No build in $dir: run the build step first" >&2; exit 1; }
    log="$dir/test.log"
    status=0
    (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@") >"$log" 2>&1 || status=$?
    # ctest prints a "Start" line as each test begins and a result line as it
    # ends; --output-on-failure puts a failed test's output right after its
    # result line. Keep those results and that output, drop the passed and
    # skipped ones, and keep the summary from "NN% tests passed" on, without
    # its time figure and without ctest's list of the tests that did not run.
    awk -v suite="${SUITE:-$dir}" '
      /^[0-9]+% tests passed/ { summary = 1; print suite ": " $0; next }
      summary && /^Total Test time/ { next }
      # The skipped tests are listed below with their reasons instead.
      summary && /^The following tests did not run:/ { not_run = 1; next }
      not_run && /^[ \t]/ { next }
      { not_run = 0 }
      summary && /^$/ { blanks++; next }
      summary { for (; blanks > 0; blanks--) print ""; print; next }
      /^ *Start +[0-9]+: / { showing = 0; next }
      /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
        showing = $0 !~ /  Passed  / && $0 !~ /\*\*\*Skipped/
        if (showing) print
        next
      }
      showing { print }
    ' "$log"
    # GoogleTest writes a skipped test's reason on the line after "Skipped";
    # ctest keeps every test's output in its log.
    if [ -f "$dir/Testing/Temporary/LastTest.log" ]; then
      awk '
        /^[0-9]+\/[0-9]+ Testing: / { name = $3; next }
        / Skipped$/ && name != "" { reason_next = 1; next }
        reason_next { print "  skipped " name ": " $0; reason_next = 0 }
      ' "$dir/Testing/Temporary/LastTest.log"
    fi
    # A run that stopped before its summary (no tests found, ctest itself
    # failed) shows everything it printed.
    if [ "$status" -ne 0 ] && ! grep -q '^[0-9]*% tests passed' "$log"; then
      cat "$log"
    fi
    if [ "$status" -ne 0 ]; then
      echo "Tests in $dir failed (status $status); the whole output is in $log" >&2
    fi
    exit "$status"
    ;;
  *)
    echo "usage: run_tests.sh build|test DIR ..." >&2
    exit 2
    ;;
esac
