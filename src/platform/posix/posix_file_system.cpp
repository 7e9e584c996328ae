#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "end/run_end.h"
#include "platform/posix/descriptor_source.h"
#include "platform/posix/output_target.h"
#include "platform/posix/system_errors.h"

namespace solvarra::platform {

namespace {

// Whether the open of `name` can wait: a FIFO's waits for its writer. A
// name that changes meanwhile only costs the early frame.
bool OpenMayWait(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Why a file that opened is still no file to read, or nothing.
std::optional<end::IoError> RefusalOf(int fd, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return SystemError(EISDIR);
  if (S_ISCHR(info.st_mode) && ::isatty(fd) == 1)
    return end::IoError::Own(end::ErrorKind::kIsTerminal);
  return std::nullopt;
}

}  // namespace

run::OpenedFile PosixFileSystem::OpenForReading(const std::string& name,
                                                text::WaitObserver* observer) {
  // The screen must show where the run stands before the open waits.
  if (observer && OpenMayWait(name)) observer->BeforeWait();
  int fd;
  // O_NOCTTY: a terminal named here must not become the controlling one.
  while ((fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
    if (observer) observer->AfterWait();
  }
  if (fd < 0) {
    int error = errno;
    return {nullptr, SystemError(error), error == EMFILE || error == ENFILE || error == ENOMEM};
  }
  struct stat info {};
  std::optional<end::IoError> refused;
  if (::fstat(fd, &info) == 0) refused = RefusalOf(fd, info);
  if (refused) {
    ::close(fd);
    return {nullptr, *refused, false};
  }
  return {std::make_unique<DescriptorSource>(fd, true, info), {}, false};
}

std::unique_ptr<text::ByteSource> PosixFileSystem::StandardInput() {
  struct stat info {};
  ::fstat(STDIN_FILENO, &info);
  return std::make_unique<DescriptorSource>(STDIN_FILENO, false, info);
}

bool PosixFileSystem::StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<text::FileKey> PosixFileSystem::IdentityOf(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return std::nullopt;
  return platform::IdentityOf(info);
}

std::unique_ptr<run::FileCommit> PosixFileSystem::CreateForWriting(const std::string& name,
                                                                   text::WaitObserver* observer) {
  // The null device stands where the descriptor was missing: the bytes
  // would be thrown away while the run says they were written.
  OutputTarget target = FindOutputTarget(name);
  if (target.kind == OutputTarget::Kind::kDescriptor && target.descriptor >= 0 &&
      target.descriptor < static_cast<int>(missing_streams_.size()) &&
      missing_streams_[static_cast<std::size_t>(target.descriptor)]) {
    throw end::RunEnd::IoError(SystemError(EBADF), "create " + name);
  }
  auto commit = std::make_unique<PosixFileCommit>();
  commit->Create(name, write_call_, observer);
  return commit;
}

end::IoError PosixFileSystem::OutOfMemoryError() const { return SystemError(ENOMEM); }

}  // namespace solvarra::platform
