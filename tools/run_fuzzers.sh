#!/usr/bin/env bash
# Runs each fuzz target in turn for SECONDS, then adds to
# tests/fuzz/corpus/TARGET those of its new inputs that reach code the corpus
# did not reach (-merge=1); the files already there stay.
#   tools/run_fuzzers.sh BUILD_DIR SECONDS TARGET...
# SEEDS=DIR adds DIR/TARGET as starting inputs (tools/make_fuzz_seeds.py).
# MINIMISE=1 instead rebuilds each corpus as the smallest set of files that
# reaches what the corpus, the new inputs and the seeds reach together.
# Inputs that break a target are left in BUILD_DIR/fuzz-findings/.
set -uo pipefail

build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
failed=()

for target in "$@"; do
  corpus=$root/tests/fuzz/corpus/$target
  work=$build/fuzz-work/$target
  merged=$build/fuzz-merged/$target
  findings=$build/fuzz-findings/$target
  mkdir -p "$corpus" "$work" "$findings"
  seeds=()
  [ -n "${SEEDS:-}" ] && [ -d "$SEEDS/$target" ] && seeds=("$SEEDS/$target")
  inputs=("$work" "$corpus" "${seeds[@]}")
  options=(-max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "$root/tests/fuzz/$target.dict" ] && options+=(-dict="$root/tests/fuzz/$target.dict")

  echo "== $target: fuzzing for $seconds s"
  if ! "$build/${target}_fuzz" "${options[@]}" -max_total_time="$seconds" "${inputs[@]}" \
      2>"$build/fuzz-$target.log"; then
    failed+=("$target")
    echo "!! $target found a problem: see $build/fuzz-$target.log and $findings" >&2
  fi
  grep -E '^(#[0-9]+.*(DONE|pulse)|stat::)' "$build/fuzz-$target.log" | tail -6

  if [ "${MINIMISE:-0}" = 1 ]; then
    rm -rf "$merged" && mkdir -p "$merged"
    "$build/${target}_fuzz" "${options[@]}" -merge=1 "$merged" "${inputs[@]}" \
        >"$build/fuzz-$target-merge.log" 2>&1 &&
      rm -rf "$corpus" && mv "$merged" "$corpus"
  else
    "$build/${target}_fuzz" "${options[@]}" -merge=1 "$corpus" "$work" "${seeds[@]}" \
        >"$build/fuzz-$target-merge.log" 2>&1
  fi
  echo "   corpus: $(ls "$corpus" | wc -l) files"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Targets with findings: ${failed[*]}" >&2
  exit 1
fi
