#!/usr/bin/env bash
# Runs a Windows program under Wine with the build's own prefix, quietly and
# without a window system:
#   tools/wine_run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# PREFIX is made on first use (about 30 s), under a lock, so that tests
# started at once wait for it instead of making it twice. It counts as made
# only once the making has ended: its system.reg stands long before, and a
# program started then runs in a prefix that is still being made.
set -euo pipefail

prefix=${1:?usage: wine_run.sh PREFIX PROGRAM.exe [ARGUMENTS...]}
shift
# Wine's messages are off unless the caller asks for some (SOLVARRA_WINEDEBUG),
# but for its memory set-up's errors: on a busy machine Wine now and then
# fails to map the page that every Windows process shares with the system
# ("failed to map the shared user data"), and ends with status 1 before the
# program has run at all; that message is then the only sign of it.
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${SOLVARRA_WINEDEBUG:--all,err+virtual}
# No Mono and no Gecko: console programs need neither, and their installers
# would ask through a window.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

made="$prefix/.made"
if [ ! -f "$made" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$made" ]; then
      wineboot --init >/dev/null 2>&1 || true
      wineserver --wait || true
      touch "$made"
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
