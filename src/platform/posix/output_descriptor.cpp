/*
 * Carries bytes to one descriptor and turns failures into a thrown run end through Fail, which
 * adds the output's name. Prepare comes first, since it closes any descriptor still held; Take
 * then hands over the new one.
 */
#include "platform/posix/output_descriptor.h"

#include <unistd.h>

#include <cerrno>

#include "end/run_end.h"
#include "platform/posix/system_errors.h"

namespace solvarra::platform {

void OutputDescriptor::Prepare(std::string name, WriteCall write_call,
                               text::WaitObserver* observer) {
  Release();
  name_ = std::move(name);
  write_call_ = std::move(write_call);
  if (!write_call_) {
    write_call_ = [](int fd, const void* bytes, std::size_t count) {
      return ::write(fd, bytes, count);
    };
  }
  observer_ = observer;
}

void OutputDescriptor::StoreAll(std::string_view bytes, std::size_t& stored) {
  stored = 0;
  while (stored < bytes.size()) {
    ssize_t count = write_call_(fd_, bytes.data() + stored, bytes.size() - stored);
    if (count < 0 && errno == EINTR) {
      AfterWait();
      continue;
    }
    if (count < 0) Fail(errno, "write");
    // A write that stores nothing would repeat this loop without end, so it counts as a full disk.
    if (count == 0) Fail(ENOSPC, "write");
    stored += static_cast<std::size_t>(count);
  }
}

void OutputDescriptor::Sync(const std::string& operation) {
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail(errno, operation);
}

void OutputDescriptor::Close() {
  int fd = fd_;
  // Cleared before the close, so that when Fail throws, the destructor's Release does not close
  // the number again.
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno, "close");
}

void OutputDescriptor::Release() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void OutputDescriptor::Fail(int error, const std::string& operation) const {
  throw end::RunEnd::IoError(SystemError(error), operation + " " + name_);
}

}  // namespace solvarra::platform
