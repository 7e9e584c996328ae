#include "platform/posix/file_commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "end/run_end.h"
#include "platform/posix/file_lock.h"
#include "platform/posix/identity_copy.h"
#include "platform/posix/in_place_write.h"
#include "platform/posix/signals.h"
#include "platform/posix/system_errors.h"
#include "platform/posix/temporary_file.h"

namespace solvarra::platform {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Whether this process may write the existing file. Root may write any file
// but one on a read-only file system, so for root a file with no write bit
// at all counts as read-only too: the user made it so, and replacing it
// through the directory would defeat that.
int WritableError(const std::string& path, mode_t mode) {
  if (::access(path.c_str(), W_OK) != 0) return errno;
  if (::geteuid() == 0 && (mode & kWriteBits) == 0) return EACCES;
  return 0;
}

// The permissions a new file starts with: those of the file it replaces
// without the set-id and sticky bits (they are set once the owner is), or
// what a newly created file gets.
mode_t StartingMode(const struct stat* existing) {
  return existing ? (existing->st_mode & 0777) : 0666;
}

// A regular file written through a descriptor at its offset (the shell's
// `1<>`, which does not empty the file) ends where the new file ends: the
// bytes that stood past it would follow the last record. Appending and
// other kinds of file are left as they are. Gives the error, or 0.
int CutAfterWritten(int fd) {
  struct stat info {};
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fstat(fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode) || (flags & O_APPEND) != 0) return 0;
  off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0) return errno;
  if (end < info.st_size && ::ftruncate(fd, end) != 0) return errno;
  return 0;
}

// Errors of an unnamed-file open that mean the file system has no such files.
bool LacksUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Errors that mean the directory takes no new entry.
bool RefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Errors of a rename refused while the file itself may be written: a
// security module's rule, a sticky directory where the owner could be taken
// over, a file that is a mount point of its own (a single-file bind mount).
bool RefusesRename(int error) { return error == EPERM || error == EACCES || error == EBUSY; }

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Makes the directory entry of a rename durable. A file system that cannot
// sync a directory has nothing more to do.
void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void PosixFileCommit::Create(const std::string& name, WriteCall write_call,
                             text::WaitObserver* observer) {
  Discard();
  file_.Prepare(name, std::move(write_call), observer);
  CreateForTarget();
}

void PosixFileCommit::CreateForTarget() {
  target_ = FindOutputTarget(file_.name());
  if (target_.kind == OutputTarget::Kind::kDescriptor) return OpenDescriptor();
  if (target_.kind == OutputTarget::Kind::kMissing) return CreateInDirectory(nullptr);
  const struct stat& existing = target_.info;
  if (!S_ISREG(existing.st_mode)) return OpenExisting(Mode::kDirect, S_ISFIFO(existing.st_mode));
  if (int error = WritableError(target_.path, existing.st_mode)) FailToCreate(error);
  // A new file would take this name from the file's other names, which
  // would keep the old satellites.
  if (existing.st_nlink > 1) return OpenExisting(Mode::kInPlace);
  CreateInDirectory(&existing);
}

void PosixFileCommit::CreateInDirectory(const struct stat* existing) {
  int fd = ::open(DirectoryOf(target_.path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                  StartingMode(existing));
  if (fd < 0) {
    int error = errno;
    if (LacksUnnamedFiles(error)) return CreateNamedTemporary(existing);
    if (existing && RefusesNewFiles(error)) return OpenExisting(Mode::kInPlace);
    FailToCreate(error);
  }
  file_.Take(fd);
  mode_ = Mode::kUnnamed;
  // Made without a file to replace, it already has what a new file gets.
  if (existing && !TakeOverIdentity(fd, target_.path, *existing)) {
    file_.Release();
    OpenExisting(Mode::kInPlace);
  }
}

void PosixFileCommit::CreateNamedTemporary(const struct stat* existing) {
  int fd = MakeNamedTemporary(target_.path, temporary_path_);
  if (fd < 0) {
    int error = errno;
    if (existing && RefusesNewFiles(error)) return OpenExisting(Mode::kInPlace);
    FailToCreate(error);
  }
  file_.Take(fd);
  mode_ = Mode::kNamedTemporary;
  if (!existing) {
    if (::fchmod(fd, NewFileMode()) == 0) return;
    int error = errno;
    Discard();
    FailToCreate(error);
  }
  if (!TakeOverIdentity(fd, target_.path, *existing)) {
    Discard();
    OpenExisting(Mode::kInPlace);
  }
}

void PosixFileCommit::OpenExisting(Mode mode, bool may_wait) {
  // No O_TRUNC: what stands there stays until the commit. A file written
  // over in place is opened for reading too, so that its earlier bytes can
  // be written back should the writing fail; one that may be written but
  // not read is opened for writing alone. The open of a FIFO waits for its
  // reader, so the screen is shown first; a signal ends that wait. A
  // terminal named here must not become the controlling one.
  if (may_wait && file_.observer()) file_.observer()->BeforeWait();
  const std::string& path = mode == Mode::kInPlace ? target_.path : file_.name();
  auto open = [&](int access) {
    int fd;
    while ((fd = ::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
      file_.AfterWait();
    }
    return fd;
  };
  int fd = open(mode == Mode::kInPlace ? O_RDWR : O_WRONLY);
  if (fd < 0 && mode == Mode::kInPlace && errno == EACCES) fd = open(O_WRONLY);
  if (fd < 0) FailToCreate(errno);
  file_.Take(fd);
  mode_ = mode;
}

// The name stands for a descriptor: this process's own is written through a
// copy of it, at its offset and with its flags (appending to a file the
// shell opened with `>>`); another process's, a pipe or a device behind it,
// is opened anew.
void PosixFileCommit::OpenDescriptor() {
  int fd = target_.descriptor >= 0
               ? ::fcntl(target_.descriptor, F_DUPFD_CLOEXEC, 0)
               : ::open(target_.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) FailToCreate(errno);
  file_.Take(fd);
  mode_ = Mode::kDirect;
  int access = ::fcntl(fd, F_GETFL);
  if (access < 0) FailToCreate(errno);
  if ((access & O_ACCMODE) == O_RDONLY) FailToCreate(EBADF);
}

bool PosixFileCommit::TakeTurn() {
  if (turn_fd_ >= 0 || target_.kind != OutputTarget::Kind::kExisting ||
      !S_ISREG(target_.info.st_mode) || !LockFileUnderName()) {
    return false;
  }
  // Another run put its file in place meanwhile: the new file is made anew
  // for that one, to take over its identity, or to be written over.
  struct stat locked {};
  if (::fstat(turn_fd_, &locked) != 0 || !SameFile(locked, target_.info)) {
    file_.Release();
    RemoveTemporaryName(temporary_path_);
    CreateForTarget();
  }
  return true;
}

bool PosixFileCommit::LockFileUnderName() {
  for (;;) {
    // Any access locks; O_NONBLOCK: a FIFO put under the name meanwhile
    // must not hold the open.
    auto open = [&](int access) {
      return ::open(target_.path.c_str(), access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    };
    turn_fd_ = open(O_RDONLY);
    if (turn_fd_ < 0 && errno == EACCES) turn_fd_ = open(O_WRONLY);
    if (turn_fd_ < 0) file_.Fail(errno, "lock");
    int error = LockWaiting(turn_fd_, LOCK_EX, file_.name(), file_.observer());
    if (error != 0) {
      ReleaseTurn();
      if (LacksLocks(error)) return false;
      file_.Fail(error, "lock");
    }
    struct stat locked {};
    struct stat named {};
    if (::fstat(turn_fd_, &locked) == 0 && ::stat(target_.path.c_str(), &named) == 0 &&
        SameFile(locked, named)) {
      return true;
    }
    // The lock came once the run before had put its new file in place: the
    // file locked is no longer the one under the name.
    ReleaseTurn();
  }
}

void PosixFileCommit::ReleaseTurn() noexcept {
  if (turn_fd_ >= 0) ::close(turn_fd_);
  turn_fd_ = -1;
}

void PosixFileCommit::Commit(std::string_view bytes) {
  CommitBytes(bytes);
  ReleaseTurn();
}

void PosixFileCommit::CommitBytes(std::string_view bytes) {
  if (!file_.IsOpen()) return;
  switch (mode_) {
    case Mode::kUnnamed:
    case Mode::kNamedTemporary:
      return ReplaceWithNewFile(bytes);
    case Mode::kInPlace:
      return WriteOverInPlace(file_, bytes, turn_fd_ >= 0);
    case Mode::kDirect:
      return WriteDirectly(bytes);
  }
}

void PosixFileCommit::ReplaceWithNewFile(std::string_view bytes) {
  std::size_t stored = 0;
  file_.StoreAll(bytes, stored);
  // The lines must be on the disk before a name points at them.
  file_.Sync("write");
  if (mode_ == Mode::kUnnamed) {
    if (int error = LinkUnderTemporaryName(file_.fd(), target_.path, temporary_path_)) {
      file_.Fail(error, "link");
    }
  }
  file_.Close();
  // The last moment at which a break or signal that came during the writes
  // and syncs still ends the run with the earlier file kept.
  file_.AfterWait();
  RenameOverTarget(bytes);
}

// The rename and the record that the file stands happen as one for every
// signal: one that comes meanwhile finds either the earlier file kept (and
// the temporary name removed) or the new file in place and the run's
// success.
void PosixFileCommit::RenameOverTarget(std::string_view bytes) {
  int error = 0;
  {
    SignalsHeldBack held_back;
    if (::rename(temporary_path_.c_str(), target_.path.c_str()) == 0) {
      temporary_path_.clear();
      ForgetTemporaryFile();
      MarkNewFileInPlace();
    } else {
      error = errno;
    }
  }
  if (error == 0) return SyncDirectory(DirectoryOf(target_.path));
  RemoveTemporaryName(temporary_path_);
  // A rename refused while the file itself may be written: it is written
  // over in place. Another user's file in a sticky directory goes in place
  // already at Create, as its owner cannot be kept.
  if (target_.kind != OutputTarget::Kind::kExisting || !RefusesRename(error)) {
    file_.Fail(error, "rename");
  }
  OpenExisting(Mode::kInPlace);
  WriteOverInPlace(file_, bytes, turn_fd_ >= 0);
}

// A device, a FIFO or a descriptor gets the bytes in one go.
void PosixFileCommit::WriteDirectly(std::string_view bytes) {
  std::size_t stored = 0;
  file_.StoreAll(bytes, stored);
  if (int error = CutAfterWritten(file_.fd())) file_.Fail(error, "write");
  file_.Close();
  MarkNewFileInPlace();
}

void PosixFileCommit::FailToCreate(int error) const {
  throw end::RunEnd::IoError(SystemError(error), "create " + file_.name());
}

void PosixFileCommit::Discard() noexcept {
  file_.Release();
  RemoveTemporaryName(temporary_path_);
  ReleaseTurn();
}

}  // namespace solvarra::platform
