#!/usr/bin/env bash
# Fetches a Debian source package with apt-get and unpacks it with Debian's
# patches applied, for a build that compiles a library itself rather than
# take the distribution's build of it (libxml2, whose static archive pulls
# in ICU, and which the Windows program needs built for Windows). apt-get reads a private sources list that holds a deb-src twin
# of each of the system's deb entries, so the source comes from the same
# mirror and suite, and keeps its lists and cache under DIR: the system's
# apt configuration is left as it is, and no root is needed.
#   tools/fetch_source_package.sh PACKAGE DIR     unpacks into DIR/source
# A source already unpacked there is kept.
set -euo pipefail

package=${1:?usage: fetch_source_package.sh PACKAGE DIR}
dir=${2:?usage: fetch_source_package.sh PACKAGE DIR}
[ -f "$dir/source/.unpacked" ] && exit 0

rm -rf "$dir"
apt_dir=$dir/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial" "$dir/download"
: >"$apt_dir/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$apt_dir/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] && sed 's/^Types:.*/Types: deb-src/' "$sources" >"$apt_dir/parts/$(basename "$sources")"
done

apt=(apt-get -q -o Dir::Etc::sourcelist="$apt_dir/sources.list"
  -o Dir::Etc::sourceparts="$apt_dir/parts" -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1)
# An entry without sources (a third-party archive) fails its part of the
# update; the package's own source is looked for in what the others gave.
"${apt[@]}" update >"$apt_dir/update.log" 2>&1 || true
if ! (cd "$dir/download" && "${apt[@]}" source --download-only "$package") >"$apt_dir/source.log" 2>&1; then
  cat "$apt_dir/update.log" "$apt_dir/source.log" >&2
  echo "Could not fetch the source package $package" >&2
  exit 1
fi
dpkg-source -x "$dir"/download/*.dsc "$dir/source" >"$dir/unpack.log" 2>&1 || {
  cat "$dir/unpack.log" >&2
  exit 1
}
touch "$dir/source/.unpacked"
