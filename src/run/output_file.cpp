#include "run/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "console/signals.h"
#include "end/run_end.h"

namespace solvarra::run {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kTemporaryNameAttempts = 100;

// The file a name leads to, and its status when it exists: symbolic links
// are followed so that the link stays a link and its target is replaced. A
// dangling link is kept as named. A name that is no link is looked up once.
struct Target {
  std::string path;
  bool exists = false;
  struct stat info {};
};

Target FindTarget(const std::string& name) {
  Target target{name};
  if (::lstat(name.c_str(), &target.info) != 0) return target;
  target.exists = true;
  if (!S_ISLNK(target.info.st_mode)) return target;
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) != nullptr) target.path = resolved;
  target.exists = ::stat(target.path.c_str(), &target.info) == 0;
  return target;
}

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

// `.NAME.XXXXXX` beside the target, with six random characters.
std::string TemporaryName(const std::string& target, std::minstd_rand& random) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = DirectoryOf(target) + "/." + BaseNameOf(target) + ".";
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

// The new file gets the owner and permissions of the file it replaces, or
// the ones a newly created file would have. The owner goes first: a change
// of owner clears the set-id bits. Each change writes the inode, so one
// that the file already has is not made.
void TakeOverAttributes(int fd, const struct stat* existing) {
  mode_t mode = existing ? (existing->st_mode & 07777) : (0666 & ~CurrentUmask());
  struct stat now;
  bool known = ::fstat(fd, &now) == 0;
  if (existing && (!known || now.st_uid != existing->st_uid || now.st_gid != existing->st_gid)) {
    [[maybe_unused]] int ignored = ::fchown(fd, existing->st_uid, existing->st_gid);
    known = false;
  }
  if (!known || (now.st_mode & 07777) != mode) ::fchmod(fd, mode);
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

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Create(const std::string& name, text::WriteCall write_call,
                        text::WaitObserver* observer) {
  Discard();
  name_ = name;
  write_call_ = std::move(write_call);
  observer_ = observer;
  Target target = FindTarget(name);
  target_ = target.path;
  if (target.exists && !S_ISREG(target.info.st_mode)) return OpenExisting(Mode::kDirect);
  if (target.exists) {
    if (int error = WritableError(target_, target.info.st_mode)) {
      throw end::RunEnd::IoError(error, "create " + name_);
    }
  }
  CreateInDirectory(target.exists, target.info);
}

void OutputFile::CreateInDirectory(bool exists, const struct stat& existing) {
  int fd = ::open(DirectoryOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                  StartingMode(exists ? &existing : nullptr));
  if (fd >= 0) {
    // Made without a file to replace, it already has what a new file gets.
    if (exists) TakeOverAttributes(fd, &existing);
    return TakeDescriptor(fd, Mode::kUnnamed);
  }
  int error = errno;
  if (LacksUnnamedFiles(error)) return CreateNamedTemporary(exists ? &existing : nullptr);
  if (exists && RefusesNewFiles(error)) return OpenExisting(Mode::kInPlace);
  throw end::RunEnd::IoError(error, "create " + name_);
}

void OutputFile::CreateNamedTemporary(const struct stat* existing) {
  std::string pattern = DirectoryOf(target_) + "/." + BaseNameOf(target_) + ".XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (existing && RefusesNewFiles(error)) return OpenExisting(Mode::kInPlace);
    throw end::RunEnd::IoError(error, "create " + name_);
  }
  temporary_path_ = path.data();
  console::RescueRemovesFile(temporary_path_.c_str());
  TakeOverAttributes(fd, existing);
  TakeDescriptor(fd, Mode::kNamedTemporary);
}

void OutputFile::OpenExisting(Mode mode) {
  // No O_TRUNC: what stands there stays until the commit. The open of a FIFO
  // waits for its reader; a signal ends that wait.
  int fd;
  while ((fd = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    if (observer_) observer_->AfterWait();
  }
  if (fd < 0) throw end::RunEnd::IoError(errno, "create " + name_);
  TakeDescriptor(fd, mode);
}

void OutputFile::TakeDescriptor(int fd, Mode mode) {
  fd_ = fd;
  mode_ = mode;
  writer_ = std::make_unique<text::TextWriter>(fd, name_, write_call_, observer_);
}

void OutputFile::WriteLine(std::string_view text) {
  if (!writer_) throw end::RunEnd::IoError(end::kFileNotOpenError, "write " + name_);
  writer_->WriteLine(text);
}

void OutputFile::Commit() {
  if (!writer_) return;
  switch (mode_) {
    case Mode::kUnnamed:
    case Mode::kNamedTemporary:
      // The lines must be on the disk before a name points at them.
      writer_->Sync();
      if (mode_ == Mode::kUnnamed) LinkToTemporaryName();
      writer_->Close();
      ReplaceTarget();
      break;
    case Mode::kInPlace: WriteOverInPlace(); break;
    case Mode::kDirect: writer_->Close(); break;
  }
  writer_.reset();
  fd_ = -1;
}

void OutputFile::LinkToTemporaryName() {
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
      console::RescueRemovesFile(temporary_path_.c_str());
      return;
    }
    if (errno != EEXIST) throw end::RunEnd::IoError(errno, "link " + name_);
  }
  throw end::RunEnd::IoError(EEXIST, "link " + name_);
}

void OutputFile::ReplaceTarget() {
  if (::rename(temporary_path_.c_str(), target_.c_str()) != 0) {
    throw end::RunEnd::IoError(errno, "rename " + name_);
  }
  temporary_path_.clear();
  console::RescueForgetsFile();
  SyncDirectory(DirectoryOf(target_));
}

void OutputFile::WriteOverInPlace() {
  LockForWriting();
  if (::ftruncate(fd_, 0) != 0) throw end::RunEnd::IoError(errno, "write " + name_);
  writer_->Sync();
  writer_->Close();  // and with the descriptor the lock goes
}

void OutputFile::LockForWriting() {
  // Another run writing the same file holds the lock until its file is whole.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) return;  // a file system without locks: write unlocked
    if (observer_) observer_->AfterWait();
  }
}

void OutputFile::Discard() noexcept {
  writer_.reset();
  fd_ = -1;
  if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
  temporary_path_.clear();
  console::RescueForgetsFile();
}

}  // namespace solvarra::run
