#include "platform/posix/output_target.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "end/run_end.h"
#include "platform/posix/system_errors.h"

namespace solvarra::platform {

namespace {

// As many symbolic links as the kernel follows in one path.
constexpr int kMostLinksFollowed = 40;

[[noreturn]] void FailToCreate(int error, const std::string& name) {
  throw end::RunEnd::IoError(SystemError(error), "create " + name);
}

// Whether `directory` (resolved) is a process's descriptor folder,
// /proc/PID/fd or /proc/PID/task/TID/fd; `pid` is then that process's id.
bool IsDescriptorFolder(const std::string& directory, std::string& pid) {
  constexpr std::string_view kProc = "/proc/";
  if (!directory.starts_with(kProc) || !directory.ends_with("/fd")) return false;
  std::string rest = directory.substr(kProc.size(), directory.size() - kProc.size() - 3);
  pid = rest.substr(0, rest.find('/'));
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return false;
  std::string task = rest.substr(pid.size());
  return task.empty() || (task.starts_with("/task/") &&
                          task.find_first_not_of("0123456789", 6) == std::string::npos);
}

// When `path` names an entry of a descriptor folder, the target it stands
// for. Only a name whose last part is a number can be one, so other names
// cost no look-up.
std::optional<OutputTarget> DescriptorTarget(const std::string& path) {
  std::string base = BaseNameOf(path);
  if (base.empty() || base.size() > 9 || base.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  char resolved[PATH_MAX];
  if (::realpath(DirectoryOf(path).c_str(), resolved) == nullptr) return std::nullopt;
  std::string pid;
  if (!IsDescriptorFolder(resolved, pid)) return std::nullopt;
  OutputTarget target{OutputTarget::Kind::kDescriptor, path};
  if (pid == std::to_string(::getpid())) target.descriptor = std::atoi(base.c_str());
  return target;
}

// Another process's descriptor may be open on a regular file for reading
// alone, or for writing at an offset of its own: neither may decide how the
// new file is written. Such a name is taken as the file it leads to, which
// is replaced as any file is, and never appended to; the path the system
// gives for it must still be that file's (not one removed or renamed since,
// nor one seen from another mount namespace). Where it is no regular file
// (a pipe, a terminal, a socket), nothing: its lines go through the name.
std::optional<std::string> FileBehind(const std::string& descriptor_name) {
  struct stat behind;
  if (::stat(descriptor_name.c_str(), &behind) != 0 || !S_ISREG(behind.st_mode))
    return std::nullopt;
  char link[PATH_MAX];
  ssize_t length = ::readlink(descriptor_name.c_str(), link, sizeof link - 1);
  if (length < 0) FailToCreate(errno, descriptor_name);
  std::string path(link, static_cast<std::size_t>(length));
  struct stat named;
  if (!path.starts_with('/') || ::stat(path.c_str(), &named) != 0 ||
      named.st_dev != behind.st_dev || named.st_ino != behind.st_ino) {
    FailToCreate(ENOENT, descriptor_name);  // the file has no name to replace it under
  }
  return path;
}

}  // namespace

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

OutputTarget FindOutputTarget(const std::string& name) {
  OutputTarget target{OutputTarget::Kind::kMissing, name};
  for (int links = 0; links <= kMostLinksFollowed; ++links) {
    if (std::optional<OutputTarget> descriptor = DescriptorTarget(target.path)) {
      std::optional<std::string> file;
      if (descriptor->descriptor >= 0 || !(file = FileBehind(target.path))) return *descriptor;
      target.path = *file;
      continue;
    }
    // A name that is not there is created; one that cannot be looked up
    // cannot be replaced as the file it is.
    if (::lstat(target.path.c_str(), &target.info) != 0) {
      if (errno == ENOENT) return target;
      FailToCreate(errno, name);
    }
    if (!S_ISLNK(target.info.st_mode)) {
      target.kind = OutputTarget::Kind::kExisting;
      return target;
    }
    char link[PATH_MAX];
    ssize_t length = ::readlink(target.path.c_str(), link, sizeof link - 1);
    if (length < 0) FailToCreate(errno, name);
    std::string leads_to(link, static_cast<std::size_t>(length));
    target.path = leads_to.starts_with('/') ? leads_to : DirectoryOf(target.path) + "/" + leads_to;
  }
  FailToCreate(ELOOP, name);
}

}  // namespace solvarra::platform
