#include "platform/posix/descriptor_source.h"

#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "end/run_end.h"
#include "platform/posix/file_lock.h"
#include "platform/posix/system_errors.h"

namespace solvarra::platform {

DescriptorSource::DescriptorSource(int fd, bool owns, const struct stat& info)
    : fd_(fd), owns_(owns), may_wait_(!S_ISREG(info.st_mode)), identity_(IdentityOf(info)) {}

text::ReadResult DescriptorSource::Read(char* buffer, std::size_t count) {
  if (fd_ < 0) return {};
  ssize_t got = ::read(fd_, buffer, count);
  if (got >= 0) return {static_cast<std::size_t>(got), {}, false};
  if (errno == EINTR) return {0, {}, true};
  return {0, LastSystemError(), false};
}

bool DescriptorSource::BytesWaiting() const {
  pollfd input{fd_, POLLIN, 0};
  return ::poll(&input, 1, 0) != 0;  // an error is seen by the read itself
}

void DescriptorSource::KeepWritersOut(text::WaitObserver* observer, const std::string& name) {
  if (fd_ < 0 || locked_) return;
  // A file that cannot be locked (a file system without locks) is read
  // unlocked; a lock that fails otherwise (an I/O error of a network file
  // system) cannot keep anyone out, and the run ends on it.
  int error = LockWaiting(fd_, LOCK_SH, name, observer);
  if (error != 0 && !LacksLocks(error)) {
    throw end::RunEnd::IoError(SystemError(error), "lock " + name);
  }
  locked_ = error == 0;
}

void DescriptorSource::Close() noexcept {
  if (fd_ < 0) return;
  // The lock goes first, on its own: a close that fails may leave the
  // descriptor open, and the lock must not outlive the reading, as this
  // run's own writer may lock the same file next.
  if (locked_) ::flock(fd_, LOCK_UN);
  locked_ = false;
  if (owns_) ::close(fd_);
  fd_ = -1;
}

}  // namespace solvarra::platform
