// What a file tells the run about its waits. A read from a pipe, a FIFO or a
// terminal can wait for as long as its writer likes; the run must show what
// it has drawn before such a wait, and must be able to end in the middle of it.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace solvarra::text {

class WaitObserver {
 public:
  virtual ~WaitObserver() = default;
  // A read is about to wait for bytes that are not there yet.
  virtual void BeforeWait() = 0;
  // A read, write or open returned, also when a signal cut it short. Throws
  // to end the run when the user or a signal asked for that.
  virtual void AfterWait() = 0;

  // Another run holds the lock of `file` and this one waits for it: the
  // wait is shown for what it is before BeforeWait.
  virtual void BeforeLockWait(std::string_view file) { static_cast<void>(file); }
  // The lock came: what BeforeLockWait showed goes.
  virtual void AfterLockWait() {}
  // How long a wait for another run's lock may last before the run gives up
  // with nothing written; none: for as long as it takes, as a user watches
  // it and can end it.
  virtual std::optional<std::chrono::milliseconds> LockWaitLimit() const { return std::nullopt; }
};

}  // namespace solvarra::text
