#include "run/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "run/run_end.h"

namespace solvarra::run {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// The file a name leads to: symbolic links are followed so that the link
// stays a link and its target is replaced. A dangling link is kept as named.
std::string ResolveTarget(const std::string& name) {
  struct stat link_info;
  if (::lstat(name.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return name;
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) == nullptr) return name;
  return resolved;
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

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Create(const std::string& name, text::WriteCall write_call) {
  Discard();
  name_ = name;
  write_call_ = std::move(write_call);
  target_ = ResolveTarget(name);
  struct stat info;
  bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) return OpenDirect(O_WRONLY | O_CREAT | O_TRUNC);
  if (exists) {
    if (int error = WritableError(target_, info.st_mode)) throw RunEnd::IoError(error, "create " + name_);
  }
  CreateTemporary(target_, exists ? static_cast<int>(info.st_mode & 07777) : -1, exists);
}

void OutputFile::CreateTemporary(const std::string& target, int existing_mode, bool exists) {
  std::string pattern = DirectoryOf(target) + "/." + BaseNameOf(target) + ".XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    // A writable file in a directory that takes no new file is written in place.
    if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
      return OpenDirect(O_WRONLY | O_TRUNC);
    }
    throw RunEnd::IoError(error, "create " + name_);
  }
  temporary_path_ = path.data();
  mode_t mode = existing_mode >= 0 ? static_cast<mode_t>(existing_mode) : (0666 & ~CurrentUmask());
  ::fchmod(fd, mode);
  if (exists) {
    struct stat info;
    if (::stat(target.c_str(), &info) == 0) {
      [[maybe_unused]] int ignored = ::fchown(fd, info.st_uid, info.st_gid);
    }
  }
  writer_ = std::make_unique<text::TextWriter>(fd, name_, write_call_);
}

void OutputFile::OpenDirect(int flags) {
  int fd = ::open(name_.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) throw RunEnd::IoError(errno, "create " + name_);
  temporary_path_.clear();
  writer_ = std::make_unique<text::TextWriter>(fd, name_, write_call_);
}

void OutputFile::WriteLine(std::string_view text) {
  if (!writer_) throw RunEnd::IoError(kFileNotOpenError, "write " + name_);
  writer_->WriteLine(text);
}

void OutputFile::Commit() {
  if (!writer_) return;
  // The lines must be on the disk before the name points at them.
  if (!temporary_path_.empty()) writer_->Sync();
  writer_->Close();
  writer_.reset();
  if (temporary_path_.empty()) return;
  if (::rename(temporary_path_.c_str(), target_.c_str()) != 0) {
    int error = errno;
    Discard();
    throw RunEnd::IoError(error, "rename " + name_);
  }
  temporary_path_.clear();
}

void OutputFile::Discard() noexcept {
  writer_.reset();
  if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
  temporary_path_.clear();
}

}  // namespace solvarra::run
