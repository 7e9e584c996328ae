#!/usr/bin/env bash
# Packs the Windows program for `make package`: solvarra.exe, the README and
# the manual page as text, both with CR LF line ends as Windows' editors
# expect, in OUT-DIR/solvarra-VERSION-windows-x86_64.zip, whose path it
# prints.
#   tools/windows_zip.sh EXE OUT-DIR
set -euo pipefail

exe=${1:?usage: windows_zip.sh EXE OUT-DIR}
out=${2:?usage: windows_zip.sh EXE OUT-DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(solvarra VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=solvarra-$version-windows-x86_64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/$name" "$out"
cp "$exe" "$work/$name/solvarra.exe"
sed 's/$/\r/' "$root/README.md" >"$work/$name/README.txt"
# The manual page as a terminal shows it, in plain text: no colour codes and
# no overstrikes for bold or underlined words.
groff -man -Tascii -P -cbou "$root/man/solvarra.1" 2>/dev/null |
  sed 's/$/\r/' >"$work/$name/solvarra.txt"
zip_path=$(cd "$out" && pwd)/$name.zip
rm -f "$zip_path"
(cd "$work" && TZ=UTC zip -q -X -r "$zip_path" "$name")
echo "$zip_path"
