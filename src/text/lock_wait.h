// The wait for a lock that another run holds, the same on every system: the
// system tries the lock, and pauses between tries, where a signal or a
// control event cuts the pause short. The observer says on the screen what
// the run waits for, may end the wait after every pause, and sets how long
// it may last; past that the run ends with nothing written.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "end/run_end.h"
#include "text/wait_observer.h"

namespace solvarra::text {

// Why a run gave up waiting for `file`, for standard error.
inline std::string GaveUpWaitingFor(const std::string& file, std::chrono::milliseconds limit) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  return "another run still holds " + file + " after " + std::to_string(seconds) +
         " s; nothing written";
}

// `try_lock` returns true once the wait is over: the lock taken, or a
// failure that no wait mends (it keeps what it found); false while another
// run holds the lock. `pause` waits a moment. Throws the end the observer
// asks for, and end::RunEnd::Busy once the wait has lasted its limit.
template <typename TryLock, typename Pause>
void WaitForLock(WaitObserver* observer, const std::string& file, TryLock&& try_lock,
                 Pause&& pause) {
  if (try_lock()) return;
  std::optional<std::chrono::milliseconds> limit;
  if (observer) {
    observer->BeforeLockWait(file);
    observer->BeforeWait();
    limit = observer->LockWaitLimit();
  }
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    pause();
    if (observer) observer->AfterWait();
    if (try_lock()) break;
    if (limit && std::chrono::steady_clock::now() - start >= *limit) {
      throw end::RunEnd::Busy(GaveUpWaitingFor(file, *limit));
    }
  }
  if (observer) observer->AfterLockWait();
}

}  // namespace solvarra::text
