// The system's error numbers as the program's errors.
#pragma once

#include <string>

#include "end/io_error.h"

namespace solvarra::platform {

// A GetLastError number as the program's error: a full disk, by either of
// the system's two numbers for it, is its own kind, as on every system;
// every other one the system's number with its words.
end::IoError SystemError(unsigned long error_number);

// The error of the call that just failed (GetLastError).
end::IoError LastSystemError();

// Why the open of `path` failed with `error_number`: Windows refuses a
// directory as "access denied", which is the program's own "is a
// directory" there, as on every system.
end::IoError OpenError(unsigned long error_number, const std::wstring& path);

}  // namespace solvarra::platform
