#include "platform/posix/identity_copy.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace solvarra::platform {

namespace {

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

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// The owner goes first, as a change of owner clears the set-id bits; the
// ACL after the permissions, as setting the permissions sets the ACL's mask.
bool TakeOverIdentity(int fd, const std::string& path, const struct stat& existing) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  bool owner_changed = now.st_uid != existing.st_uid || now.st_gid != existing.st_gid;
  if (owner_changed && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) return false;
  std::optional<std::vector<std::string>> wanted = AttributeNames(-1, path);
  std::optional<std::vector<std::string>> present = AttributeNames(fd, {});
  if (!wanted || !present) return false;
  for (const std::string& name : *present) {
    if (!Contains(*wanted, name) && ::fremovexattr(fd, name.c_str()) != 0) return false;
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

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace solvarra::platform
