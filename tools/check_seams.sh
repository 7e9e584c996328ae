#!/usr/bin/env bash
# The seams the build keeps: nothing outside src/platform/ includes an
# operating-system header, and the layers that convert element sets
# (keplerian/, epoch/, readers/) reach neither the console nor the platform.
# Prints every offending include and fails when there is one. The build
# refuses an upward include too, but only in what it compiles; this also
# finds one in a header that no source includes yet.
set -euo pipefail
cd "$(dirname "$0")/.."

os_headers='#include <(unistd|fcntl|termios|signal|poll|dirent|dlfcn|pthread|sys/[a-z_/]+)\.h>|#include <csignal>|#include <(windows|winbase|io)\.h>'
offending=$(grep -rnE "$os_headers" src --include='*.h' --include='*.cpp' | grep -v '^src/platform/' || true)
upward=$(grep -rnE '#include "(console|platform|run)/' src/keplerian src/epoch src/readers src/report src/text src/end || true)

status=0
if [ -n "$offending" ]; then
  echo "Operating-system headers outside src/platform/:" >&2
  echo "$offending" >&2
  status=1
fi
if [ -n "$upward" ]; then
  echo "Includes of the console, the platform or the run from the layers below them:" >&2
  echo "$upward" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "Seams hold: no system header above src/platform/, no upward include"
exit "$status"
