// Two runs that write the same file take turns: each holds the file's lock
// from before it reads the old file until its new file stands, so that the
// second reads what the first wrote and their replaces never meet. The lock
// is a named mutex per path, in the session-wide namespace where the system
// allows it, so that a scheduled task and a run by hand take turns too. The
// system gives it up with the process, however the process ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "text/wait_observer.h"

namespace solvarra::platform {

class OutputLock {
 public:
  OutputLock() = default;
  ~OutputLock() { Release(); }
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  // Takes the lock of `path` (the file `name`) as well, waiting while
  // another run holds it; `observer` hears of that wait, ends it on a
  // control event and limits it (text/lock_wait.h). The case of the path's
  // letters and a leading \\?\ make no other lock. Where no lock can be
  // made, the file is written unlocked.
  void Take(const std::wstring& path, const std::string& name, text::WaitObserver* observer);
  // Gives every lock taken up.
  void Release() noexcept;

 private:
  std::vector<std::wstring> keys_;
  std::vector<HANDLE> mutexes_;
};

}  // namespace solvarra::platform
