#!/usr/bin/env bash
# The Windows step of `make test`: cross-builds the program and its tests in
# DIR, runs the tests under Wine, then builds the end-to-end tests for this
# machine in DIR/e2e (beside the POSIX program they compare it with) and runs
# them: solvarra.exe under Wine in 80x26 tmux windows. Each test run prints
# its summary line, failures in full; the logs are in DIR and DIR/e2e. Last,
# the zip that `make package` makes is packed and its program run.
#   tools/test_windows.sh DIR HOST-CMAKE-ARGS...
# The Wine prefix is DIR/wine-prefix, made on the first run (about 30 s).
set -euo pipefail

dir=${1:?usage: test_windows.sh DIR HOST-CMAKE-ARGS...}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
case "$dir" in /*) ;; *) dir=$root/$dir ;; esac
bash tools/prerequisites.sh windows
bash tools/run_tests.sh build "$dir" "$@" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release

# One Wine server serves every test of the step, started before the first
# test and ended with the step: otherwise it starts with the first program
# of a burst and stops a few seconds after the last, and a program that
# starts while it stops may end at once without a word. The server that the
# prefix's first use left, or an earlier step that was cut short, is ended
# first. The server and the Wine services that its first program starts
# live as long as it does, so they get no descriptor of ours: one holding a
# test's output pipe would keep ctest waiting for that test to end.
prefix="$dir/wine-prefix"
quiet_wine() {
  bash tools/wine_run.sh "$prefix" "$dir/solvarra.exe" --version </dev/null >/dev/null 2>&1
}
# Each server is waited for until it is gone: a persistent server started
# while the old one still holds the prefix's lock would end at once, and the
# tests would then start and stop servers of their own after all; and the
# making of the prefix waits for the server to end, which a persistent one
# never does.
stop_server() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
}
if [ -d "$prefix" ]; then stop_server; fi
quiet_wine
stop_server
WINEPREFIX=$prefix wineserver -p </dev/null >/dev/null 2>&1
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true' EXIT
# The first program of a server starts the Wine services; it runs before
# the tests, so that no test starts while they do.
quiet_wine

SUITE="Windows, under Wine" bash tools/run_tests.sh test "$dir"
bash tools/run_tests.sh build "$dir/e2e" "$@" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DSOLVARRA_WINDOWS_E2E="$dir/solvarra.exe"
SUITE="Windows beside POSIX, in tmux" bash tools/run_tests.sh test "$dir/e2e"

# The zip holds the program, the README and the demo files, and the program
# it holds runs and prints its help for /?.
work=$(mktemp -d)
trap 'rm -rf "$work"; WINEPREFIX=$prefix wineserver -k 2>/dev/null || true' EXIT
zip_path=$(bash tools/windows_zip.sh "$dir/solvarra.exe" "$work")
listing=$(cd "$work" && unzip -Z1 "$zip_path" | sort | tr '\n' ' ')
name=$(basename "$zip_path" .zip)
expected="$name/ $name/README.txt $name/examples/ $name/examples/KEPC.DAT"
expected+=" $name/examples/amsat.txt $name/examples/nasa.txt $name/examples/qthc.dat"
expected+=" $name/solvarra.exe "
if [ "$listing" != "$expected" ]; then
  echo "Windows zip holds: $listing; expected: $expected" >&2
  exit 1
fi
(cd "$work" && unzip -q "$zip_path")
if grep -qv $'\r$' "$work/$name/README.txt"; then
  echo "The zip's README.txt has lines without CR LF" >&2
  exit 1
fi
# Its example prompt stands in the folder the zip unpacks to.
if ! grep -qF "\\$name\\examples> " "$work/$name/README.txt"; then
  echo "The zip's README.txt has no example prompt in its folder $name\\examples" >&2
  exit 1
fi
version=$(bash tools/wine_run.sh "$prefix" "$work/$name/solvarra.exe" --version </dev/null | tr -d '\r' | head -1)
help=$(bash tools/wine_run.sh "$prefix" "$work/$name/solvarra.exe" '/?' </dev/null | tr -d '\r' | head -1)
case "$version|$help" in
  "solvarra "*"|Usage: solvarra "*)
    echo "Windows zip check passed: $(basename "$zip_path"), its program says: $version; /? prints the help" ;;
  *) echo "The zipped program's --version said: $version; its /? said: $help" >&2; exit 1 ;;
esac
