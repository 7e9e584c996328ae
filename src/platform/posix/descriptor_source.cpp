#include "platform/posix/descriptor_source.h"

#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace solvarra::platform {

DescriptorSource::DescriptorSource(int fd, bool owns, const struct stat& info)
    : fd_(fd), owns_(owns), may_wait_(!S_ISREG(info.st_mode)), identity_(IdentityOf(info)) {}

text::ReadResult DescriptorSource::Read(char* buffer, std::size_t count) {
  if (fd_ < 0) return {};
  ssize_t got = ::read(fd_, buffer, count);
  if (got >= 0) return {static_cast<std::size_t>(got), 0, false};
  return {0, errno, errno == EINTR};
}

bool DescriptorSource::BytesWaiting() const {
  pollfd input{fd_, POLLIN, 0};
  return ::poll(&input, 1, 0) != 0;  // an error is seen by the read itself
}

void DescriptorSource::LockForReading(text::WaitObserver* observer) {
  if (fd_ < 0 || locked_) return;
  locked_ = ::flock(fd_, LOCK_SH | LOCK_NB) == 0;
  if (locked_) return;
  if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks here: read unlocked
  if (observer) observer->BeforeWait();
  while (::flock(fd_, LOCK_SH) != 0) {
    if (errno != EINTR) return;
    if (observer) observer->AfterWait();
  }
  locked_ = true;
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
