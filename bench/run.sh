#!/usr/bin/env bash
# Builds the release binary and measures it against `cat` of the same input.
#
# The input is the project's 3,159 real NASA sets repeated ten times with a
# catalog number of its own for every set (31,590 sets), the same sets in the
# AMSAT format and the OMM encodings, a 10-set cut of each for the memory
# comparison, and 1,000,000 sets as two-line text and as CSV. Each run
# is a whole process, timed RUNS times (default 9); the table gives medians
# of CPU time (user + sys), wall time, peak memory and the bytes the program
# sent to its terminal. See bench.py for how each figure is taken.
#
# Usage: bash bench/run.sh [RUNS]      (make bench)
# Needs: cmake, a C++ compiler, python3 and tmux.
set -euo pipefail

cd "$(dirname "$0")/.."
RUNS="${1:-9}"
BUILD=build-release
WORK="$BUILD/bench-work"

for tool in cmake python3 tmux; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "bench: $tool is missing; install it with: sudo apt-get install -y $tool" >&2
    exit 1
  fi
done

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S . -B "$BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target solvarra -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
# The launcher that times each process (why it is compiled: see measure.cpp).
"${CXX:-c++}" -O2 -std=c++20 -Wall -Wextra -o "$BUILD/bench-measure" bench/measure.cpp
# The scan floor, linked statically as the program is where the system can,
# so that both start alike.
"${CXX:-c++}" -O2 -std=c++20 -Wall -Wextra -static -o "$BUILD/bench-scan-floor" \
  bench/scan_floor.cpp 2>/dev/null ||
  "${CXX:-c++}" -O2 -std=c++20 -Wall -Wextra -o "$BUILD/bench-scan-floor" bench/scan_floor.cpp

echo "bench: building the inputs in $WORK" >&2
python3 bench/make_inputs.py tests/data/active.txt examples/KEPC.DAT examples/qthc.dat "$WORK"

echo "bench: measuring, $RUNS runs each" >&2
python3 bench/bench.py "$BUILD/bench-measure" "$BUILD/solvarra" "$BUILD/bench-scan-floor" "$WORK" \
  "$RUNS"
echo "bench: the table is also in $WORK/results.md" >&2
