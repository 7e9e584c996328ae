#!/usr/bin/env bash
# Packs the Windows program for `make package`: solvarra.exe, the README for
# Windows users (packaging/README-windows.txt as README.txt, in CR LF as
# Windows' editors expect) and the demo files in examples\, in
# OUT-DIR/solvarra-VERSION-windows-x86_64.zip, whose path it prints. The
# README stands for the manual page, which tells of POSIX systems. It must be
# pure ASCII, which every code page shows alike.
#   tools/windows_zip.sh EXE OUT-DIR
set -euo pipefail

exe=${1:?usage: windows_zip.sh EXE OUT-DIR}
out=${2:?usage: windows_zip.sh EXE OUT-DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(solvarra VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=solvarra-$version-windows-x86_64
readme=$root/packaging/README-windows.txt
if LC_ALL=C grep -nP '[^\x0A\x20-\x7E]' "$readme" >&2; then
  echo "$readme: the lines above hold more than printable ASCII" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/$name/examples" "$out"
cp "$exe" "$work/$name/solvarra.exe"
sed 's/$/\r/' "$readme" >"$work/$name/README.txt"
# The demo files as make run uses them, not what a run left there.
cp "$root"/examples/{KEPC.DAT,qthc.dat,nasa.txt,amsat.txt} "$work/$name/examples/"
zip_path=$(cd "$out" && pwd)/$name.zip
rm -f "$zip_path"
(cd "$work" && TZ=UTC zip -q -X -r "$zip_path" "$name")
echo "$zip_path"
