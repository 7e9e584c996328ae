#include "platform/posix/cache_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/posix/descriptor_source.h"
#include "platform/posix/descriptor_writes.h"
#include "platform/posix/file_lock.h"
#include "platform/posix/signal_removed_name.h"
#include "platform/posix/signals.h"
#include "platform/posix/system_errors.h"

namespace solvarra::platform {

namespace {

// $XDG_CACHE_HOME when it is an absolute path (a relative one is to be
// ignored), else the home folder's .cache; empty without a home.
std::string CacheHome() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/.cache";
}

class DescriptorLock final : public run::CacheLock {
 public:
  explicit DescriptorLock(int fd) : fd_(fd) {}
  ~DescriptorLock() override { ::close(fd_); }

 private:
  int fd_;
};

// The file's descriptor for reading, never through a link; -1 when it is
// no regular file.
int OpenRegular(int folder, const std::string& name, int flags) {
  int fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  struct stat info;
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// The copy being kept, under its temporary name until it is whole: a signal
// that ends the run meanwhile removes it, so that no part is left behind.
SignalRemovedName g_cache_part;

void RemoveCachePartInSignal() { g_cache_part.RemoveInSignal(); }

// Makes `temporary` in `folder` as a new file open for writing and arms its
// removal; -1 with errno when it cannot be made.
int MakeCachePart(int folder, const std::string& temporary) {
  static const bool cleanup_registered = RegisterSignalCleanup(RemoveCachePartInSignal);
  (void)cleanup_registered;
  SignalsHeldBack held_back;
  int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    0600);
  if (fd >= 0) g_cache_part.Arm(folder, temporary);
  return fd;
}

// Makes the folder and those above it where they are missing, each readable
// by the user alone, as a cache home that is not there yet is to be made.
bool MakeFolders(const std::string& path) {
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    std::string folder = path.substr(0, at);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}

// Why the folder that did not open as a folder of its own is refused.
end::IoError RefusalOfFolder(const std::string& location) {
  int error = errno;
  struct stat info;
  // A link could lead the copies into a folder that another user chose.
  if (::lstat(location.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    return end::IoError::OfSystem(ELOOP, "it is a symbolic link");
  return SystemError(error);
}

}  // namespace

PosixCacheFolder::~PosixCacheFolder() {
  if (folder_ >= 0) ::close(folder_);
}

std::string PosixCacheFolder::Location() const {
  std::string home = CacheHome();
  return (home.empty() ? "~/.cache" : home) + "/solvarra";
}

std::optional<end::IoError> PosixCacheFolder::Prepare() {
  if (folder_ >= 0) return std::nullopt;
  std::string home = CacheHome();
  if (home.empty()) return end::IoError::OfSystem(ENOENT, "no $HOME to keep it in");
  std::string location = Location();
  if (!MakeFolders(location)) return LastSystemError();
  int fd = ::open(location.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return RefusalOfFolder(location);
  struct stat info;
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
    ::close(fd);
    return end::IoError::OfSystem(EACCES, "it belongs to another user");
  }
  // The copies say what the user follows: nobody else reads them.
  if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    std::optional<end::IoError> error = LastSystemError();
    ::close(fd);
    return error;
  }
  folder_ = fd;
  return std::nullopt;
}

std::unique_ptr<run::CacheLock> PosixCacheFolder::Lock(const std::string& name,
                                                       text::WaitObserver* observer,
                                                       end::IoError& error) {
  int fd = OpenRegular(folder_, name, O_RDWR | O_CREAT);
  if (fd < 0) {
    error = LastSystemError();
    return nullptr;
  }
  // A run that waits here waits for another run's download of the same
  // address, which the screen calls by what it is rather than by its file.
  if (int failed = LockWaiting(fd, LOCK_EX, "the download", observer)) {
    ::close(fd);
    error = SystemError(failed);
    return nullptr;
  }
  return std::make_unique<DescriptorLock>(fd);
}

std::optional<std::string> PosixCacheFolder::Read(const std::string& name) {
  int fd = OpenRegular(folder_, name, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  ssize_t count;
  while ((count = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      ::close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return bytes;
}

std::optional<std::int64_t> PosixCacheFolder::SecondsSinceModified(const std::string& name) {
  struct stat info;
  if (::fstatat(folder_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  return static_cast<std::int64_t>(std::time(nullptr)) - static_cast<std::int64_t>(info.st_mtime);
}

std::optional<std::uint64_t> PosixCacheFolder::SizeOf(const std::string& name) {
  struct stat info;
  if (::fstatat(folder_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<end::IoError> PosixCacheFolder::MarkModifiedNow(const std::string& name) {
  if (::utimensat(folder_, name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) != 0)
    return LastSystemError();
  return std::nullopt;
}

std::optional<end::IoError> PosixCacheFolder::Keep(const std::string& name,
                                                   std::string_view bytes) {
  std::string temporary =
      name + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++temporaries_);
  int fd = MakeCachePart(folder_, temporary);
  if (fd < 0) return LastSystemError();
  std::optional<end::IoError> error;
  if (int failed = WriteAll(fd, bytes)) {
    error = SystemError(failed);
  } else if (::fsync(fd) != 0) {
    error = LastSystemError();
  }
  if (::close(fd) != 0 && !error) error = LastSystemError();
  SignalsHeldBack held_back;
  if (!error && ::renameat(folder_, temporary.c_str(), folder_, name.c_str()) != 0)
    error = LastSystemError();
  if (error) ::unlinkat(folder_, temporary.c_str(), 0);
  g_cache_part.Disarm();
  return error;
}

run::OpenedFile PosixCacheFolder::OpenForReading(const std::string& name) {
  int fd = OpenRegular(folder_, name, O_RDONLY);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    end::IoError error = LastSystemError();
    if (fd >= 0) ::close(fd);
    return {nullptr, error, false};
  }
  return {std::make_unique<DescriptorSource>(fd, true, info), {}, false};
}

}  // namespace solvarra::platform
