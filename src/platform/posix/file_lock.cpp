#include "platform/posix/file_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <ctime>

#include "text/lock_wait.h"

namespace solvarra::platform {

namespace {

// How often a lock held by another run is tried again: flock cannot wait
// with a limit, and a signal cuts the pause short.
constexpr long kLockRetryNanoseconds = 25'000'000;

void PauseBeforeRetry() {
  timespec pause{0, kLockRetryNanoseconds};
  ::nanosleep(&pause, nullptr);
}

}  // namespace

int LockWaiting(int fd, int operation, const std::string& name, text::WaitObserver* observer) {
  int error = 0;
  auto try_lock = [&] {
    error = ::flock(fd, operation | LOCK_NB) == 0 ? 0 : errno;
    return error != EWOULDBLOCK && error != EINTR;
  };
  text::WaitForLock(observer, name, try_lock, PauseBeforeRetry);
  return error;
}

bool LacksLocks(int error) { return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP; }

}  // namespace solvarra::platform
