#include "platform/posix/temporary_file.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

namespace solvarra::platform {

namespace {

// Read by a signal handler: the path is written before it is armed.
struct RegisteredName {
  volatile std::sig_atomic_t armed = 0;
  char path[PATH_MAX] = {};
};
RegisteredName g_temporary_file;

}  // namespace

void RegisterTemporaryFile(const char* path) {
  g_temporary_file.armed = 0;
  std::size_t length = std::strlen(path);
  if (length >= sizeof g_temporary_file.path) return;
  std::memcpy(g_temporary_file.path, path, length + 1);
  g_temporary_file.armed = 1;
}

void ForgetTemporaryFile() { g_temporary_file.armed = 0; }

void RemoveTemporaryFileInSignal() {
  if (g_temporary_file.armed) ::unlink(g_temporary_file.path);
}

}  // namespace solvarra::platform
