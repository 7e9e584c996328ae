#!/usr/bin/env bash
# Makes sure the build and test tools are present. As root it installs what is
# missing with apt-get; otherwise it names the one command that would.
#   tools/prerequisites.sh          what `make build` and `make test` need,
#                                   the package check's lintian among them
#   tools/prerequisites.sh program  what building the program alone needs
#                                   (`make run`): cmake, make, g++, the
#                                   JSON library's headers and what fetches
#                                   and unpacks the XML library's source
#   tools/prerequisites.sh package  what `make package` needs: the program's
#                                   tools, gzip and tar, and dpkg-shlibdeps and
#                                   file, which CPack runs when the program is
#                                   not linked fully static
#   tools/prerequisites.sh fuzz     what `make fuzz` needs: clang with libFuzzer
#   tools/prerequisites.sh windows-program
#                                   what the Windows program and its zip need
#                                   (`make windows`, `make package`): mingw-w64
#                                   with POSIX threads, GoogleTest's sources
#                                   (the build folder is the tests' too),
#                                   RapidJSON's headers, what fetches and
#                                   unpacks libxml2's source package (apt-get,
#                                   dpkg-source, xz), zip and groff for the
#                                   manual page as text
#   tools/prerequisites.sh windows  what the Windows tests need besides (the
#                                   Windows step of `make test`): Wine, tmux,
#                                   the host's g++ and GoogleTest for the
#                                   end-to-end tests, unzip
set -euo pipefail

mode=${1:-}
missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
# The OMM readers' libraries: RapidJSON for JSON (header only, so the
# Windows build takes it too), libxml2 for XML, which every build compiles
# from its Debian source package: apt-get fetches it, dpkg-source and xz
# unpack it (cmake/xml_library.cmake).
[ -f /usr/include/rapidjson/reader.h ] || missing+=(rapidjson-dev)
command -v dpkg-source >/dev/null 2>&1 || missing+=(dpkg-dev)
command -v xz >/dev/null 2>&1 || missing+=(xz-utils)
# The downloads' helper links libcurl (the Windows program takes WinHTTP,
# part of Windows); the OpenSSL flavour is the libcurl4 Debian installs.
[ "$mode" = windows-program ] || [ -f /usr/include/x86_64-linux-gnu/curl/curl.h ] ||
  [ -f /usr/include/curl/curl.h ] || missing+=(libcurl4-openssl-dev)

if [ "$mode" = program ] || [ "$mode" = package ]; then
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  if [ "$mode" = package ]; then
    command -v gzip >/dev/null 2>&1 || missing+=(gzip)
    command -v tar >/dev/null 2>&1 || missing+=(tar)
    command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
    command -v file >/dev/null 2>&1 || missing+=(file)
  fi
elif [ "$mode" = fuzz ]; then
  # libFuzzer is in clang's runtime package, which clang only recommends.
  if ! command -v clang++ >/dev/null 2>&1; then
    missing+=(clang libclang-rt-dev)
  elif ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
      clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o /dev/null >/dev/null 2>&1; then
    missing+=(libclang-rt-dev)
  fi
elif [ "$mode" = windows ] || [ "$mode" = windows-program ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64-posix)
  [ -f /usr/src/googletest/googletest/CMakeLists.txt ] || missing+=(googletest)
  command -v zip >/dev/null 2>&1 || missing+=(zip)
  command -v groff >/dev/null 2>&1 || missing+=(groff-base)
  if [ "$mode" = windows ]; then
    command -v g++ >/dev/null 2>&1 || missing+=(g++)
    # wine64 is the program, wine the command that starts it.
    [ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
    command -v wine >/dev/null 2>&1 || missing+=(wine)
    command -v tmux >/dev/null 2>&1 || missing+=(tmux)
    command -v setsid >/dev/null 2>&1 || missing+=(util-linux)
    command -v flock >/dev/null 2>&1 || missing+=(util-linux)
    command -v unzip >/dev/null 2>&1 || missing+=(unzip)
    # The download tests' element source.
    command -v python3 >/dev/null 2>&1 || missing+=(python3)
  fi
else
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  command -v tmux >/dev/null 2>&1 || missing+=(tmux)
  command -v pgrep >/dev/null 2>&1 || missing+=(procps)
  command -v setsid >/dev/null 2>&1 || missing+=(util-linux)
  # The file tests: system calls made to fail, and ACLs on the files replaced.
  command -v strace >/dev/null 2>&1 || missing+=(strace)
  command -v setfacl >/dev/null 2>&1 || missing+=(acl)
  command -v clang-format >/dev/null 2>&1 || missing+=(clang-format)
  # The OMM differential test's converter and driver.
  command -v python3 >/dev/null 2>&1 || missing+=(python3)
  # The download tests' certificate.
  command -v openssl >/dev/null 2>&1 || missing+=(openssl)
  # The package check: lintian brings dpkg-dev and file with it.
  command -v lintian >/dev/null 2>&1 || missing+=(lintian)
fi
if [ "$mode" != program ] && [ "$mode" != package ] && [ "$mode" != windows-program ] &&
    [ ! -f /usr/include/gtest/gtest.h ] && [ ! -f /usr/local/include/gtest/gtest.h ]; then
  missing+=(libgtest-dev)
fi

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing missing prerequisites: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing prerequisites: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
