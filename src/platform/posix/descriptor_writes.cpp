/*
 * Calls write until nothing is left, dropping from the front what each call took; an empty buffer
 * returns 0 at once.
 */
#include "platform/posix/descriptor_writes.h"

#include <unistd.h>

#include <cerrno>

#include "platform/posix/signals.h"

namespace solvarra::platform {

int WriteAll(int fd, std::string_view bytes, bool yield_to_end) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      if (yield_to_end && PendingSignalEnd().kind != EndRequest::Kind::kNone) return EINTR;
      continue;
    }
    if (written < 0) return errno;
    // Retrying a write that takes nothing could loop forever, so it counts as an error.
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace solvarra::platform
