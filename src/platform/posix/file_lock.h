// A whole-file lock that waits for the run holding it.
#pragma once

#include <string>

#include "text/wait_observer.h"

namespace solvarra::platform {

// Takes `operation` (LOCK_SH or LOCK_EX) on `fd`, the file `name`. When
// another run holds a lock in the way, the wait is shown and tried again
// every few milliseconds (text/lock_wait.h): a signal ends it through the
// observer, as does the observer's limit. 0 once locked, else the error
// number of the lock call.
int LockWaiting(int fd, int operation, const std::string& name, text::WaitObserver* observer);

// Whether a lock call's `error` means that the file system has no locks:
// its file is then read and written unlocked, as it always was.
bool LacksLocks(int error);

}  // namespace solvarra::platform
