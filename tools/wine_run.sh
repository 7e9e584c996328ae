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
# but for its memory set-up's errors: a Windows process that Wine could not
# lay out ends with status 1 before the program has run at all, and that
# message is then the only sign of it.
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
# Without address randomisation. Wine's loader is not position-independent:
# it stands at 0x7d000000, and the kernel starts its heap at a random place
# up to 1 GiB above it. About one start in a thousand the heap lands on
# 0x7ffe0000, the page every Windows process shares with the system, and
# Wine ends at once with status 1 ("failed to map the shared user data").
# Unrandomised, the heap starts just above the loader, every time.
exec setarch -R wine "$@"
