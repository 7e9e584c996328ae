/*
 * Sorts errno values into two kinds of the program's own, and passes the rest on with strerror's
 * words.
 */
#include "platform/posix/system_errors.h"

#include <cerrno>
#include <cstring>

namespace solvarra::platform {

end::IoError SystemError(int error_number) {
  if (error_number == ENOSPC) return end::IoError::Own(end::ErrorKind::kDiskFull, ENOSPC);
  if (error_number == EISDIR) return end::IoError::Own(end::ErrorKind::kIsDirectory, EISDIR);
  return end::IoError::OfSystem(error_number, std::strerror(error_number));
}

// Call before anything else can change errno.
end::IoError LastSystemError() { return SystemError(errno); }

}  // namespace solvarra::platform
