#!/usr/bin/env bash
# The package step of `make test`: builds the packages in DIR as `make package`
# does, then checks what a user gets from them. It prints one line when all
# passes; a step that fails prints the whole output up to it. That output is
# in DIR/package.log either way.
#   tools/check_package.sh DIR CMAKE-ARGS...
# The checks:
#  - lintian finds no error in the .deb;
#  - the .deb's name and control fields: version, architecture, section,
#    priority, maintainer, the description, and a Depends field exactly when
#    the program or its download helper loads shared libraries (libcurl);
#  - its tree: the program, its download helper, the compressed manual page, the bash completion,
#    the copyright file and the changelog, owned by root, 0755 or 0644; the
#    tarball holds the same tree;
#  - the packaged program, unpacked with dpkg-deb -x: --version, and an update
#    without a terminal that writes a whole Keplerian file;
#  - the packaged bash completion, called as bash calls it.
set -euo pipefail

dir=${1:?usage: check_package.sh DIR CMAKE-ARGS...}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
log=$dir/package.log
: >"$log"
work=$(mktemp -d)
# Where lintian runs (see run_lintian): as root a folder of /tmp.
lintian_place=$work/lintian
[ "$(id -u)" -ne 0 ] || lintian_place=$(mktemp -d /tmp/solvarra-lintian.XXXXXX)
trap 'rm -rf "$work" "$lintian_place"' EXIT

# Runs the step's function with errexit in force (a subshell outside any
# condition keeps it) and its output in the log; a failed step shows the log.
step() { # DESCRIPTION FUNCTION [ARGS...]
  local what=$1 status
  shift
  echo "== $what" >>"$log"
  set +e
  (set -e; "$@") >>"$log" 2>&1
  status=$?
  set -e
  if [ "$status" -ne 0 ]; then
    cat "$log"
    echo "Package check failed: $what; the whole output is in $log" >&2
    exit 1
  fi
}

expect() { # WHAT GOT WANT
  if [ "$2" != "$3" ]; then
    printf '%s:\n  got:  %s\n  want: %s\n' "$1" "$2" "$3"
    return 1
  fi
}

build_packages() {
  cmake -S "$root" -B "$dir" "$@"
  cmake --build "$dir" -j "$jobs" --target solvarra
  (cd "$dir" && cpack)
}
step "build the packages" build_packages "$@"

# The packages' paths, as CPack reports them.
generated() { sed -n "s/^CPack: - package: \(.*$1\) generated\.$/\1/p" "$log" | tail -n 1; }
deb=$(generated '\.deb')
tgz=$(generated '\.tar\.gz')
if [ -z "$deb" ] || [ -z "$tgz" ]; then
  cat "$log"
  echo "Package check failed: CPack named no .deb or no .tar.gz; the whole output is in $log" >&2
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)

# Lintian warns when it runs as root, so as root it runs as the user nobody,
# in a folder of /tmp that nobody can enter and read, on a copy of the
# package there: nobody cannot enter a checkout under /root or in a 0700
# folder, nor a TMPDIR that root may have there. Its own temporary files (mldbm-*) go to a
# folder inside, which goes with the rest at the end.
run_lintian() {
  local place=$lintian_place
  mkdir -p "$place/tmp"
  local copy=$place/${deb##*/}
  cp "$deb" "$copy"
  chmod 755 "$place"
  chmod 644 "$copy"
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$place/tmp"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  # With --show-overrides lintian's status counts an overridden error as
  # one, so an error is what it prints as one (E:), overridden ones as O:.
  (cd "$place" && "${as[@]}" env HOME="$place/tmp" TMPDIR="$place/tmp" \
    lintian --fail-on none --display-info --pedantic --show-overrides "$copy") |
    tee "$work/lintian.txt"
  ! grep -q '^E: ' "$work/lintian.txt"
}
step "lintian ${deb##*/}" run_lintian

check_control() {
  expect "package file" "${deb##*/}" "solvarra_${version}_$arch.deb"
  expect "tarball" "${tgz##*/}" "solvarra-$version-Linux-$(uname -m).tar.gz"
  local field
  for field in Package:solvarra Version:"$version" Architecture:"$arch" Section:hamradio \
      Priority:optional; do
    expect "${field%%:*}" "$(dpkg-deb -f "$deb" "${field%%:*}")" "${field#*:}"
  done
  local name_address='^[^<]+ <[^@>]+@[^>]+>$'
  [[ $(dpkg-deb -f "$deb" Maintainer) =~ $name_address ]] ||
    { echo "Maintainer is not 'Name <address>'"; return 1; }
  local description synopsis
  description=$(dpkg-deb -f "$deb" Description)
  synopsis=${description%%$'\n'*}
  ((${#synopsis} > 0 && ${#synopsis} < 80)) ||
    { echo "the synopsis should have 1 to 79 characters: '$synopsis'"; return 1; }
  (($(wc -l <<<"$description") >= 4)) || { echo "the long description is missing"; return 1; }
}
step "control fields of ${deb##*/}" check_control

# Turns a listing of tar --numeric-owner -tv into one "MODE UID/GID NAME" a
# line, sorted by NAME, which loses a leading ./ and a trailing /.
tree_of() {
  awk '{ name = $6; sub(/^\.\//, "", name); sub(/\/$/, "", name)
         if (name != "" && name != ".") print $1, $2, name }' | LC_ALL=C sort -k3
}

check_tree() {
  dpkg-deb --fsys-tarfile "$deb" | tar --numeric-owner -tvf - | tree_of >"$work/deb-tree"
  tar --numeric-owner -tvzf "$tgz" | tree_of >"$work/tgz-tree"
  local files
  files=$(awk '$1 !~ /^d/ && $3 != "usr/share/lintian/overrides/solvarra" { print $3 }' \
    "$work/deb-tree" | paste -sd ' ')
  local docs=usr/share/doc/solvarra
  expect "files of ${deb##*/}" "$files" "usr/bin/solvarra usr/libexec/solvarra/solvarra-fetch usr/share/bash-completion/completions/solvarra $docs/changelog.gz $docs/copyright $docs/examples/KEPC.DAT $docs/examples/amsat.txt $docs/examples/nasa.txt $docs/examples/qthc.dat usr/share/man/man1/solvarra.1.gz"
  local bad
  bad=$(awk '{ want = $1 ~ /^d/ ? "drwxr-xr-x" : $3 ~ /^usr\/(bin\/solvarra|libexec\/solvarra\/solvarra-fetch)$/ ? "-rwxr-xr-x" : "-rw-r--r--" }
             $1 != want || $2 != "0/0"' "$work/deb-tree")
  expect "entries not root:root or not 0755/0644" "$bad" ""
  expect "the tarball's tree against the package's" "$(diff "$work/deb-tree" "$work/tgz-tree")" ""
}
step "files of ${deb##*/} and ${tgz##*/}" check_tree

unpacked=$work/unpacked
bin=$unpacked/usr/bin/solvarra

check_unpacked() {
  dpkg-deb -x "$deb" "$unpacked"
  expect "$bin --version" "$("$bin" --version | head -n 1)" "solvarra $version"
  # A program that loads shared libraries needs them in Depends, one that
  # loads none needs nothing; the download helper loads libcurl.
  local needed depends
  needed=$(readelf -d "$bin" "$unpacked/usr/libexec/solvarra/solvarra-fetch" |
    awk '/\(NEEDED\)/ { print $NF }' | sort -u | paste -sd ' ')
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "shared libraries: ${needed:-none}; Depends: ${depends:-none}"
  if [ -n "$needed" ] && [ -z "$depends" ]; then
    echo "the program loads $needed but the package depends on nothing"
    return 1
  elif [ -z "$needed" ] && [ -n "$depends" ]; then
    echo "the program loads no shared library but the package depends on $depends"
    return 1
  elif [[ "$needed" == *libcurl* && "$depends" != *libcurl* ]]; then
    echo "the download helper loads libcurl but the package depends on $depends"
    return 1
  fi
  local manual=$unpacked/usr/share/man/man1/solvarra.1.gz
  expect "first line of the manual page" "$(gzip -dc "$manual" | sed -n '1s/ .*//p;1q')" ".TH"
  expect "version of the changelog's top entry" \
    "$(gzip -dc "$unpacked/usr/share/doc/solvarra/changelog.gz" | dpkg-parsechangelog -l - -S Version)" \
    "$version"
}
step "the program unpacked from ${deb##*/}" check_unpacked

# The keys of the README's unattended recipe: Enter at the QTH prompt,
# U(pdate), N(ASA).
# Without a terminal the keys come from standard input and the final screen
# goes to standard output.
check_update() {
  local run=$work/run status=0
  mkdir "$run"
  cp "$root"/examples/{KEPC.DAT,qthc.dat,nasa.txt} "$run"
  (cd "$run" && printf '\run' | setsid -w "$bin" nasa.txt KEPC.NEW KEPC.DAT >screen.txt) ||
    status=$?
  cat "$run/screen.txt"
  expect "exit status of the update" "$status" 0
  expect "lines of KEPC.NEW" "$(wc -l <"$run/KEPC.NEW")" 255
  expect "lines of KEPC.NEW that end in CR LF" "$(grep -c $'\r$' "$run/KEPC.NEW")" 255
  expect "the last byte of KEPC.NEW" "$(tail -c 1 "$run/KEPC.NEW" | od -An -c | tr -d ' ')" '\n'
}
step "an update by the packaged program" check_update

# Each case gives the words of a command line, the last being the word under
# the cursor, and the replies expected, separated by |, in any order. With `=`
# in COMP_WORDBREAKS, as bash has it, "--format=am" is the three words
# "--format" "=" "am"; both ways of splitting are cases. The directory holds
# KEPC.DAT, nasa.txt, "my file.txt", -x.txt and sub/.
check_completion() {
  local files=$work/files
  mkdir -p "$files/sub"
  touch "$files"/{KEPC.DAT,nasa.txt,'my file.txt',-x.txt}
  (cd "$files" && bash --norc --noprofile -s "$unpacked/usr/share/bash-completion/completions/solvarra") <<'CASES'
set -u
source "$1"
all_files='-x.txt|KEPC.DAT|my file.txt|nasa.txt|sub'
failed=0
check() { # EXPECTED WORD...
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _solvarra solvarra "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' ${COMPREPLY[@]+"${COMPREPLY[@]}"} | LC_ALL=C sort | paste -sd '|')
  want=$(tr '|' '\n' <<<"$want" | LC_ALL=C sort | paste -sd '|')
  if [[ $got != "$want" ]]; then
    printf 'completing %s:\n  got:  %s\n  want: %s\n' "$(printf '[%s] ' "$@")" "$got" "$want"
    failed=1
  fi
}

expected=$(complete -p solvarra)
[[ $expected == 'complete -F _solvarra solvarra' ]] || { echo "registered as: $expected"; failed=1; }

# Options, wherever an option may stand.
check '-u|--update|-f|--format=|-q|--qth=|-h|--help|--version|--' solvarra -
check '--update|--format=|--qth=|--help|--version|--'            solvarra --
check '--format='                                                solvarra --fo
check '--version'                                                solvarra -u nasa.txt --v
# The format, in each way it may be given.
check 'nasa|amsat|auto'                 solvarra --format =
check 'amsat|auto'                      solvarra --format = a
check 'amsat|auto'                      solvarra --format a
check '--format=amsat|--format=auto'    solvarra --format=a
check 'nasa|amsat|auto'                 solvarra -f ''
check 'nasa'                            solvarra -u -f n
check ''                                solvarra -f x
check 'nasa|amsat|auto'                 solvarra -uf ''
check 'amsat|auto'                      solvarra --form a
check '--form=amsat|--form=auto'        solvarra --form=a
check "$all_files"                      solvarra -fnasa ''
# The QTH file is a file name.
check "$all_files"                      solvarra --qth =
check 'sub'                             solvarra --qth = s
check 'KEPC.DAT'                        solvarra -q K
check 'nasa.txt'                        solvarra --qth n
check '--qth=sub/'                      solvarra --qth=s
# The names: files, quoted as typed or not, up to three.
check "$all_files"                      solvarra ''
check 'nasa.txt'                        solvarra n
check 'my file.txt'                     solvarra 'my\ f'
check 'my file.txt'                     solvarra "'my f"
check 'my file.txt'                     solvarra '"my f'
check 'KEPC.DAT'                        solvarra -u --format = nasa nasa.txt K
check "$all_files"                      solvarra -f nasa -q qthc.dat a b ''
check ''                                solvarra a b c ''
check ''                                solvarra -f amsat a b c ''
check ''                                solvarra - out old ''
check "$all_files"                      solvarra -uq qth a b ''
check 'KEPC.DAT'                        solvarra --q qth a K
# After --, every word is a name.
check '-x.txt'                          solvarra -- -
check 'nasa.txt'                        solvarra -- -f n
check ''                                solvarra -- a b c ''
exit "$failed"
CASES
}
step "the bash completion of ${deb##*/}" check_completion

tags() { grep -c "^[$1]: " "$work/lintian.txt" || true; }
echo "Package check passed: ${deb#"$root"/}, ${tgz#"$root"/}; lintian: $(tags E) errors," \
  "$(tags W) warnings, $(tags IPX) notes, $(tags O) overridden; the packaged program and" \
  "completion work"
