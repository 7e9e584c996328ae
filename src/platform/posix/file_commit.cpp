#include "platform/posix/file_commit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "platform/posix/file_lock.h"
#include "platform/posix/temporary_file.h"

namespace solvarra::platform {

namespace {

using end::RunEnd;

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kTemporaryNameAttempts = 100;
// As many symbolic links as the kernel follows in one path.
constexpr int kMostLinksFollowed = 40;
// ".NAME." and six characters: the name is cut so that the whole fits.
constexpr std::size_t kTemporaryNameExtra = 8;

// The file a name leads to, and its status when it exists.
struct Target {
  std::string path;
  bool exists = false;
  struct stat info {};
};

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the name at its end: the links stay
// links and the file they lead to is replaced; a dangling link leads to the
// file to create, as a shell's `>` does. A loop, or a longer chain than the
// kernel follows, ends the run before any question.
Target FindTarget(const std::string& name) {
  Target target{name};
  for (int links = 0; links <= kMostLinksFollowed; ++links) {
    // A name that is not there is created; one that cannot be looked up
    // cannot be replaced as the file it is.
    if (::lstat(target.path.c_str(), &target.info) != 0) {
      if (errno == ENOENT) return target;
      throw RunEnd::IoError(errno, "create " + name);
    }
    if (!S_ISLNK(target.info.st_mode)) {
      target.exists = true;
      return target;
    }
    char link[PATH_MAX];
    ssize_t length = ::readlink(target.path.c_str(), link, sizeof link - 1);
    if (length < 0) throw RunEnd::IoError(errno, "create " + name);
    std::string leads_to(link, static_cast<std::size_t>(length));
    target.path = leads_to.starts_with('/') ? leads_to : DirectoryOf(target.path) + "/" + leads_to;
  }
  throw RunEnd::IoError(ELOOP, "create " + name);
}

// `.NAME.` beside the target; six characters follow it.
std::string TemporaryPrefix(const std::string& target) {
  std::string base = BaseNameOf(target);
  if (base.size() > NAME_MAX - kTemporaryNameExtra) base.resize(NAME_MAX - kTemporaryNameExtra);
  return DirectoryOf(target) + "/." + base + ".";
}

// `.NAME.XXXXXX` beside the target, with six random characters.
std::string TemporaryName(const std::string& target, std::minstd_rand& random) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = TemporaryPrefix(target);
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Whether this process may write the existing file. Root may write any file,
// so for root a file with no write bit at all counts as read-only: the user
// made it so, and replacing it through the directory would defeat that.
int WritableError(const std::string& path, mode_t mode) {
  if (::geteuid() == 0) return (mode & kWriteBits) == 0 ? EACCES : 0;
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

mode_t CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The permissions a new file starts with: those of the file it replaces
// without the set-id and sticky bits (they are set once the owner is), or
// what a newly created file gets.
mode_t StartingMode(const struct stat* existing) {
  return existing ? (existing->st_mode & 0777) : 0666;
}

// Reads what a call of the xattr family gives (a list of names, or a value)
// into a buffer of a usual size at once, and only when that does not fit
// asks its size and reads again. Nothing when the call fails; errno tells
// why.
template <class XattrCall>
std::optional<std::string> ReadAttributeBytes(XattrCall call) {
  std::string bytes(1024, '\0');
  for (;;) {
    ssize_t size = call(bytes.data(), bytes.size());
    if (size >= 0) {
      bytes.resize(static_cast<std::size_t>(size));
      return bytes;
    }
    if (errno != ERANGE) return std::nullopt;
    ssize_t needed = call(nullptr, 0);
    if (needed < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(needed) + 1);  // read again: it may grow meanwhile
  }
}

// The names of the extended attributes of the file `fd`, or of `path` when
// `fd` is -1; nothing when they cannot be listed. A file system without
// them has none.
std::optional<std::vector<std::string>> AttributeNames(int fd, const std::string& path) {
  std::optional<std::string> list = ReadAttributeBytes([&](char* buffer, std::size_t size) {
    return fd >= 0 ? ::flistxattr(fd, buffer, size) : ::listxattr(path.c_str(), buffer, size);
  });
  if (!list) {
    if (errno == ENOTSUP) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list->size(); at += names.back().size() + 1) {
    names.emplace_back(list->c_str() + at);
  }
  return names;
}

std::optional<std::string> AttributeValue(const std::string& path, const std::string& name) {
  return ReadAttributeBytes([&](char* buffer, std::size_t size) {
    return ::getxattr(path.c_str(), name.c_str(), buffer, size);
  });
}

// Gives the new file `fd` the owner, group and permissions of the file it
// replaces, then exactly that file's extended attributes: one the new file
// got by itself (an ACL inherited from the directory) goes, every one of the
// old file, its POSIX ACL (system.posix_acl_access) among them, is copied.
// The owner goes first, as a change of owner clears the set-id bits; the
// ACL after the permissions, as setting the permissions sets the ACL's mask.
// False when any of it cannot be given: the replacement would then not be the
// same file.
bool TakeOverIdentity(int fd, const std::string& path, const struct stat& existing) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  bool owner_changed = now.st_uid != existing.st_uid || now.st_gid != existing.st_gid;
  if (owner_changed && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) return false;
  std::optional<std::vector<std::string>> wanted = AttributeNames(-1, path);
  std::optional<std::vector<std::string>> present = AttributeNames(fd, {});
  if (!wanted || !present) return false;
  for (const std::string& name : *present) {
    bool unwanted = std::find(wanted->begin(), wanted->end(), name) == wanted->end();
    if (unwanted && ::fremovexattr(fd, name.c_str()) != 0) return false;
  }
  mode_t mode = existing.st_mode & 07777;
  if ((owner_changed || !present->empty() || (now.st_mode & 07777) != mode) &&
      ::fchmod(fd, mode) != 0) {
    return false;
  }
  for (const std::string& name : *wanted) {
    std::optional<std::string> value = AttributeValue(path, name);
    if (!value || ::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  return true;
}

// Errors of an unnamed-file open that mean the file system has no such files.
bool LacksUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Errors that mean the directory takes no new entry.
bool RefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Makes the directory entry of a rename durable. A file system that cannot
// sync a directory has nothing more to do.
void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Holds back every signal while it lives, so that nothing ends the process
// between the first byte written over a file and its last byte, or its
// earlier bytes written back. Signals that came meanwhile arrive after.
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    sigset_t all;
    sigfillset(&all);
    held_ = ::sigprocmask(SIG_BLOCK, &all, &previous_) == 0;
  }
  ~SignalsHeldBack() {
    if (held_) ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t previous_;
  bool held_ = false;
};

}  // namespace

void PosixFileCommit::Create(const std::string& name, WriteCall write_call,
                             text::WaitObserver* observer) {
  Discard();
  name_ = name;
  write_call_ = std::move(write_call);
  if (!write_call_) {
    write_call_ = [](int fd, const void* bytes, std::size_t count) {
      return ::write(fd, bytes, count);
    };
  }
  observer_ = observer;
  Target target = FindTarget(name);
  target_ = target.path;
  existed_ = target.exists;
  existing_ = target.info;
  if (!existed_) return CreateInDirectory(nullptr);
  if (!S_ISREG(existing_.st_mode)) return OpenExisting(Mode::kDirect, S_ISFIFO(existing_.st_mode));
  if (int error = WritableError(target_, existing_.st_mode)) {
    throw RunEnd::IoError(error, "create " + name_);
  }
  // A new file would take this name from the file's other names, which
  // would keep the old satellites.
  if (existing_.st_nlink > 1) return OpenExisting(Mode::kInPlace);
  CreateInDirectory(&existing_);
}

void PosixFileCommit::CreateInDirectory(const struct stat* existing) {
  int fd = ::open(DirectoryOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                  StartingMode(existing));
  if (fd < 0) {
    int error = errno;
    if (LacksUnnamedFiles(error)) return CreateNamedTemporary(existing);
    if (existing && RefusesNewFiles(error)) return OpenExisting(Mode::kInPlace);
    throw RunEnd::IoError(error, "create " + name_);
  }
  fd_ = fd;
  mode_ = Mode::kUnnamed;
  // Made without a file to replace, it already has what a new file gets.
  if (existing && !TakeOverIdentity(fd_, target_, *existing)) {
    CloseDescriptor();
    OpenExisting(Mode::kInPlace);
  }
}

void PosixFileCommit::CreateNamedTemporary(const struct stat* existing) {
  std::string pattern = TemporaryPrefix(target_) + "XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (existing && RefusesNewFiles(error)) return OpenExisting(Mode::kInPlace);
    throw RunEnd::IoError(error, "create " + name_);
  }
  fd_ = fd;
  mode_ = Mode::kNamedTemporary;
  temporary_path_ = path.data();
  RegisterTemporaryFile(temporary_path_.c_str());
  if (!existing) {
    if (::fchmod(fd_, 0666 & ~CurrentUmask()) == 0) return;
    int error = errno;
    RemoveTemporary();
    throw RunEnd::IoError(error, "create " + name_);
  }
  if (!TakeOverIdentity(fd_, target_, *existing)) {
    RemoveTemporary();
    OpenExisting(Mode::kInPlace);
  }
}

void PosixFileCommit::OpenExisting(Mode mode, bool may_wait) {
  // No O_TRUNC: what stands there stays until the commit. A file written
  // over in place is opened for reading too, so that its earlier bytes can
  // be written back should the writing fail; one that may be written but
  // not read is opened for writing alone. The open of a FIFO waits for its
  // reader, so the screen is shown first; a signal ends that wait.
  if (may_wait && observer_) observer_->BeforeWait();
  const std::string& path = mode == Mode::kInPlace ? target_ : name_;
  auto open = [&](int access) {
    int fd;
    while ((fd = ::open(path.c_str(), access | O_CLOEXEC)) < 0 && errno == EINTR) {
      if (observer_) observer_->AfterWait();
    }
    return fd;
  };
  int fd = open(mode == Mode::kInPlace ? O_RDWR : O_WRONLY);
  if (fd < 0 && mode == Mode::kInPlace && errno == EACCES) fd = open(O_WRONLY);
  if (fd < 0) throw RunEnd::IoError(errno, "create " + name_);
  fd_ = fd;
  mode_ = mode;
}

void PosixFileCommit::Commit(std::string_view bytes) {
  if (fd_ < 0) return;
  switch (mode_) {
    case Mode::kUnnamed:
    case Mode::kNamedTemporary:
      ReplaceWithNewFile(bytes);
      break;
    case Mode::kInPlace:
      WriteOverInPlace(bytes);
      break;
    case Mode::kDirect: {
      std::size_t stored = 0;
      StoreAll(bytes, stored);
      int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0) throw RunEnd::IoError(end::WriteErrorNumber(errno), "close " + name_);
      break;
    }
  }
}

void PosixFileCommit::ReplaceWithNewFile(std::string_view bytes) {
  std::size_t stored = 0;
  StoreAll(bytes, stored);
  // The lines must be on the disk before a name points at them.
  SyncDescriptor("write ");
  if (mode_ == Mode::kUnnamed) LinkToTemporaryName();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw RunEnd::IoError(end::WriteErrorNumber(errno), "close " + name_);
  // The last moment at which a break or signal that came during the writes
  // and syncs still ends the run with the earlier file kept.
  if (observer_) observer_->AfterWait();
  if (::rename(temporary_path_.c_str(), target_.c_str()) == 0) {
    temporary_path_.clear();
    ForgetTemporaryFile();
    SyncDirectory(DirectoryOf(target_));
    return;
  }
  int error = errno;
  RemoveTemporary();
  // A rename refused while the file itself may be written (a security
  // module's rule, or a sticky directory where the owner could be taken
  // over): it is written over in place. Another user's file in a sticky
  // directory goes in place already at Create, as its owner cannot be kept.
  if (!existed_ || (error != EPERM && error != EACCES)) {
    throw RunEnd::IoError(error, "rename " + name_);
  }
  OpenExisting(Mode::kInPlace);
  WriteOverInPlace(bytes);
}

void PosixFileCommit::LinkToTemporaryName() {
  std::string proc_path = "/proc/self/fd/" + std::to_string(fd_);
  std::minstd_rand random(std::random_device{}());
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string name = TemporaryName(target_, random);
    // AT_EMPTY_PATH needs a privilege on older kernels; the descriptor's
    // entry in /proc links the same file without it.
    int linked = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (linked != 0 && errno != EEXIST) {
      linked = ::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    }
    if (linked == 0) {
      temporary_path_ = name;
      RegisterTemporaryFile(temporary_path_.c_str());
      return;
    }
    if (errno != EEXIST) throw RunEnd::IoError(errno, "link " + name_);
  }
  throw RunEnd::IoError(EEXIST, "link " + name_);
}

// Under an exclusive lock, so that no other run reads or writes the file
// meanwhile: the file's bytes are read, the new ones written over them from
// the start, the file cut to their length and synced. It is never cut
// before its last new byte is written, and when any step fails, the bytes
// read are written back and synced before the failure is reported: the file
// holds the one or the other whole. A file that may not be read is written
// over all the same, without that way back.
void PosixFileCommit::WriteOverInPlace(std::string_view bytes) {
  LockForWriting();
  std::string earlier;
  bool readable = ReadEarlierBytes(earlier);
  SignalsHeldBack held_back;
  InPlaceProgress progress;
  try {
    WriteOver(bytes, progress);
  } catch (RunEnd& failure) {
    if (readable) WriteBack(earlier, progress, failure);
    CloseDescriptor();
    throw;
  }
  // The bytes are durable; a close that fails now cannot lose them.
  CloseDescriptor();  // and with the descriptor the lock goes
}

void PosixFileCommit::WriteOver(std::string_view bytes, InPlaceProgress& progress) {
  if (::lseek(fd_, 0, SEEK_SET) != 0) throw RunEnd::IoError(errno, "write " + name_);
  StoreAll(bytes, progress.stored);
  progress.truncated = true;
  if (::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0) {
    throw RunEnd::IoError(end::WriteErrorNumber(errno), "write " + name_);
  }
  SyncDescriptor("write ");
}

// Writes back what writing over the file changed: the bytes from its start
// as far as the new ones reached (all of them once it was cut), and its
// length. A failure here is told after the first one.
void PosixFileCommit::WriteBack(const std::string& earlier, const InPlaceProgress& progress,
                                RunEnd& failure) noexcept {
  std::size_t changed =
      progress.truncated ? earlier.size() : std::min(progress.stored, earlier.size());
  try {
    if (::lseek(fd_, 0, SEEK_SET) != 0) throw RunEnd::IoError(errno, "seek");
    std::size_t stored = 0;
    StoreAll(std::string_view(earlier).substr(0, changed), stored);
    if ((progress.truncated || progress.stored > earlier.size()) &&
        ::ftruncate(fd_, static_cast<off_t>(earlier.size())) != 0) {
      throw RunEnd::IoError(end::WriteErrorNumber(errno), "truncate");
    }
    SyncDescriptor("sync ");
  } catch (const RunEnd& second) {
    failure.undo_code = second.code;
    failure.undo_location = "restore " + name_;
  } catch (...) {
    failure.undo_code = ENOMEM;
    failure.undo_location = "restore " + name_;
  }
}

// Reads the whole file from its start into `earlier`; false when it was
// opened for writing alone.
bool PosixFileCommit::ReadEarlierBytes(std::string& earlier) {
  int access = ::fcntl(fd_, F_GETFL);
  if (access < 0) throw RunEnd::IoError(errno, "read " + name_);
  if ((access & O_ACCMODE) != O_RDWR) return false;
  if (::lseek(fd_, 0, SEEK_SET) != 0) throw RunEnd::IoError(errno, "read " + name_);
  char chunk[16 * 1024];
  for (;;) {
    ssize_t count = ::read(fd_, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) {
      if (observer_) observer_->AfterWait();
      continue;
    }
    if (count < 0) throw RunEnd::IoError(errno, "read " + name_);
    if (count == 0) return true;
    earlier.append(chunk, static_cast<std::size_t>(count));
  }
}

// A file system without locks is written unlocked; any other failure to
// lock ends the run before a byte is written.
void PosixFileCommit::FailUnlessWithoutLocks(int error) {
  if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP) return;
  throw RunEnd::IoError(error, "lock " + name_);
}

void PosixFileCommit::LockForWriting() {
  // Another run reading or writing the same file holds its lock until it is
  // done.
  if (int error = LockWaiting(fd_, LOCK_EX, observer_)) FailUnlessWithoutLocks(error);
}

// Writes `bytes` at the descriptor's offset; `stored` counts the bytes that
// reached the file, also when a write fails.
void PosixFileCommit::StoreAll(std::string_view bytes, std::size_t& stored) {
  stored = 0;
  while (stored < bytes.size()) {
    ssize_t count = write_call_(fd_, bytes.data() + stored, bytes.size() - stored);
    if (count < 0 && errno == EINTR) {
      if (observer_) observer_->AfterWait();
      continue;
    }
    if (count < 0) throw RunEnd::IoError(end::WriteErrorNumber(errno), "write " + name_);
    if (count == 0) throw RunEnd::IoError(end::kDiskFullError, "write " + name_);
    stored += static_cast<std::size_t>(count);
  }
}

// Makes the file's bytes durable. A file system that cannot sync a file (or
// a file that needs none) has nothing more to do.
void PosixFileCommit::SyncDescriptor(const std::string& operation) {
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    throw RunEnd::IoError(end::WriteErrorNumber(errno), operation + name_);
  }
}

void PosixFileCommit::CloseDescriptor() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void PosixFileCommit::RemoveTemporary() noexcept {
  CloseDescriptor();
  if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
  temporary_path_.clear();
  ForgetTemporaryFile();
}

void PosixFileCommit::Discard() noexcept { RemoveTemporary(); }

}  // namespace solvarra::platform
