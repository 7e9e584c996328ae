#include "platform/posix/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <vector>

#include "platform/posix/output_target.h"
#include "platform/posix/signal_removed_name.h"
#include "platform/posix/signals.h"
#include "text/temporary_name.h"

namespace solvarra::platform {

namespace {

SignalRemovedName g_temporary_file;

void RemoveTemporaryFileInSignal() { g_temporary_file.RemoveInSignal(); }

// Registers `path` as the name to remove should a signal end the process.
void RegisterTemporaryFile(const std::string& path) {
  static const bool cleanup_registered = RegisterSignalCleanup(RemoveTemporaryFileInSignal);
  (void)cleanup_registered;
  g_temporary_file.Arm(AT_FDCWD, path);
}

// `.NAME.` beside the target; six characters follow it.
std::string TemporaryPrefix(const std::string& target) {
  return DirectoryOf(target) + "/" +
         text::TemporaryNamePrefix<char>(BaseNameOf(target), std::size_t{NAME_MAX});
}

// `.NAME.XXXXXX` beside the target, with six random characters.
std::string TemporaryName(const std::string& target, std::minstd_rand& random) {
  std::string name = TemporaryPrefix(target);
  text::AppendTemporaryNameCharacters(name, random);
  return name;
}

// Links `fd` to `name`. AT_EMPTY_PATH needs a privilege on older kernels;
// the descriptor's entry in /proc links the same file without it.
int LinkDescriptor(int fd, const std::string& name) {
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return 0;
  return errno;
}

}  // namespace

int MakeNamedTemporary(const std::string& target, std::string& path) {
  std::string pattern = TemporaryPrefix(target) + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  SignalsHeldBack held_back;
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  path = name.data();
  RegisterTemporaryFile(path);
  return fd;
}

int LinkUnderTemporaryName(int fd, const std::string& target, std::string& path) {
  std::minstd_rand random(std::random_device{}());
  for (int attempt = 0; attempt < text::kTemporaryNameAttempts; ++attempt) {
    std::string name = TemporaryName(target, random);
    SignalsHeldBack held_back;
    int error = LinkDescriptor(fd, name);
    if (error == 0) {
      path = name;
      RegisterTemporaryFile(path);
      return 0;
    }
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

void RemoveTemporaryName(std::string& path) noexcept {
  if (path.empty()) return;
  SignalsHeldBack held_back;
  ::unlink(path.c_str());
  path.clear();
  ForgetTemporaryFile();
}

void ForgetTemporaryFile() { g_temporary_file.Disarm(); }

}  // namespace solvarra::platform
