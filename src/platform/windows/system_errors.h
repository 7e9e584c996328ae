// The system's error numbers as the run reports them.
#pragma once

#include <string>

namespace solvarra::platform {

// The system's words for a GetLastError number, without the full stop and
// line break that Windows ends them with, in CP437 as the report's names
// are: "Access denied". "Error NNN" when the system has none.
std::string SystemReason(int error_number);

// The number of the I/O error report for a failed store: a full disk, by
// either of the system's two numbers for it, is 101 as on every system.
int StoreError(unsigned long error_number);

// The last error of the calling thread, as an int.
int LastError();

}  // namespace solvarra::platform
