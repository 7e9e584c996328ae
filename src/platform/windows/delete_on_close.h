// A file marked for deletion while it is open: the system removes it when
// its last handle closes, also when the process is killed, so that a file
// under a temporary name never outlives a run that did not finish it. The
// mark can be lifted again before the file is renamed into place.
#pragma once

#include <windows.h>

namespace solvarra::platform {

// Marks the file of `file` (opened with DELETE access) for deletion at its
// close, or lifts the mark; false when the system refused.
bool SetDeleteOnClose(HANDLE file, bool delete_on_close);

}  // namespace solvarra::platform
