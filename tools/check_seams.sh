#!/usr/bin/env bash
# The seams the build keeps: nothing outside src/platform/ includes an
# operating-system header (nor do the tests of the layers above it), and the layers that convert element sets
# (keplerian/, epoch/, readers/) reach neither the console nor the platform.
# Above src/platform/ no C-library error name is used either (errno, an E...
# number, strerror): the program's errors are its own kinds (src/end/), and
# each platform turns its system's errors into them.
# Prints every offending line and fails when there is one. The build
# refuses an upward include too, but only in what it compiles; this also
# finds one in a header that no source includes yet.
set -euo pipefail
cd "$(dirname "$0")/.."

os_headers='#include <(unistd|fcntl|termios|signal|poll|dirent|dlfcn|pthread|sys/[a-z_/]+)\.h>|#include <csignal>|#include <(windows|winbase|io)\.h>'
offending=$(grep -rnE "$os_headers" src --include='*.h' --include='*.cpp' | grep -v '^src/platform/' || true)
# The C library's error names, as its headers define them (Linux and the
# names POSIX adds), and the calls that read or print errno.
error_headers=(/usr/include/asm-generic/errno-base.h /usr/include/asm-generic/errno.h /usr/include/errno.h)
error_names=$(grep -hoE '^#[[:space:]]*define[[:space:]]+E[A-Z0-9]+' "${error_headers[@]}" 2>/dev/null |
  awk '{print $NF}' | sort -u | paste -sd'|' -)
error_names="${error_names:-EPERM|ENOENT|EIO|EACCES|EINVAL|ENOSPC|ENOTSUP|EOPNOTSUPP|EMFILE}|ENOTSUP|EOPNOTSUPP|EWOULDBLOCK"
library_errors=$(grep -rnwE "errno|strerror|perror|$error_names" src --include='*.h' --include='*.cpp' |
  grep -v '^src/platform/' || true)
library_error_includes=$(grep -rnE '#include <(cerrno|errno\.h)>' src --include='*.h' --include='*.cpp' |
  grep -v '^src/platform/' || true)
# The tests of the layers above the platform build and run on every system:
# no system header, no platform's own header, no C-library error name. What
# tests an adapter is in tests/platform/; outside this check too are the
# tests of the real program (e2e, e2e_windows), the fuzz targets, and the
# helpers only they use (tmux_session.h, program_run.h, foreground_job.cpp,
# refuse_links.cpp)
# with support/test_platform.h, the POSIX form of what each platform's build
# puts under the sessions.
mapfile -t layer_tests < <(find tests \( -path tests/platform -o -path tests/e2e -o -path tests/e2e_windows \
  -o -path tests/fuzz \) -prune -o \( -name '*.h' -o -name '*.cpp' \) -print |
  grep -vE '^tests/support/(test_platform\.h|tmux_session\.h|program_run\.h|foreground_job\.cpp|refuse_links\.cpp)$' | sort)
layer_test_offending=$(grep -nE "$os_headers|#include \"platform/|#include <(cerrno|errno\.h)>" "${layer_tests[@]}" || true)
layer_test_errors=$(grep -nwE "errno|strerror|perror|$error_names" "${layer_tests[@]}" || true)
upward=$(grep -rnE '#include "(console|platform|run)/' src/keplerian src/epoch src/readers src/report src/text src/end || true)
# The OMM encodings are one road into the two-line path: only the NASA
# family's door (nasa_family.cpp) opens readers/omm/; the two-line and AMSAT
# readers below it never see a message.
omm_door=$(grep -rnE '#include "readers/omm/' src --include='*.h' --include='*.cpp' |
  grep -vE '^src/readers/(omm/|nasa_family\.cpp:)' || true)

status=0
if [ -n "$offending" ]; then
  echo "Operating-system headers outside src/platform/:" >&2
  echo "$offending" >&2
  status=1
fi
if [ -n "$library_errors$library_error_includes" ]; then
  echo "C-library error names outside src/platform/ (use the program's own error kinds of src/end/):" >&2
  printf '%s\n' "$library_errors" "$library_error_includes" | sed '/^$/d' >&2
  status=1
fi
if [ -n "$layer_test_offending$layer_test_errors" ]; then
  echo "System headers, platform headers or C-library error names in the tests above the platform" >&2
  echo "(what tests an adapter belongs in tests/platform/SYSTEM/; the others use tests/support/):" >&2
  printf '%s\n' "$layer_test_offending" "$layer_test_errors" | sed '/^$/d' >&2
  status=1
fi
if [ -n "$omm_door" ]; then
  echo "Includes of readers/omm/ outside the OMM room and the NASA family's door (nasa_family.cpp):" >&2
  echo "$omm_door" >&2
  status=1
fi
if [ -n "$upward" ]; then
  echo "Includes of the console, the platform or the run from the layers below them:" >&2
  echo "$upward" >&2
  status=1
fi
[ "$status" -eq 0 ] &&
  echo "Seams hold: no system header or C-library error name above src/platform/ or in the tests above it, no upward include"
exit "$status"
