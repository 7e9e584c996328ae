/*
 * Tries flock without blocking first, so the observer hears nothing when that try succeeds.
 */
#include "platform/posix/file_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace solvarra::platform {

int LockWaiting(int fd, int operation, text::WaitObserver* observer) {
  if (::flock(fd, operation | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK && errno != EINTR) return errno;
  if (observer) observer->BeforeWait();
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
    // The loop retries after a signal unless AfterWait throws.
    if (observer) observer->AfterWait();
  }
  return 0;
}

}  // namespace solvarra::platform
