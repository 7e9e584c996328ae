// A whole-file lock that waits for the run holding it.
#pragma once

#include "text/wait_observer.h"

namespace solvarra::platform {

// Takes `operation` (LOCK_SH or LOCK_EX) on `fd`. When another run holds a
// lock in the way, the screen is shown before the wait, and a signal ends
// the wait through the observer. 0 once locked, else the error number.
int LockWaiting(int fd, int operation, text::WaitObserver* observer);

}  // namespace solvarra::platform
