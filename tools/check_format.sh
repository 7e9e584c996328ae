#!/usr/bin/env bash
# The tree keeps the project's .clang-format: lists every deviation in src/
# and tests/ and fails when there is one. `clang-format -i FILE` mends a file.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests -name '*.h' -o -name '*.cpp' | sort)
if ! output=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "$output" | grep -E '^[^ ].*(warning|error):' >&2 || echo "$output" >&2
  echo "Formatting differs from .clang-format; mend it with: clang-format -i FILE" >&2
  exit 1
fi
echo "Formatting holds: ${#files[@]} files as .clang-format has them"
