// The C library's error numbers as the program's errors.
#pragma once

#include "end/io_error.h"

namespace solvarra::platform {

// `error_number` (an errno value) as the program's error: a full disk is
// its own kind, every other one the system's number with its words.
end::IoError SystemError(int error_number);

// The error of the call that just failed (errno).
end::IoError LastSystemError();

}  // namespace solvarra::platform
