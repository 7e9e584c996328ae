// What a file tells the run about its waits. A read from a pipe, a FIFO or a
// terminal can wait for as long as its writer likes; the run must show what
// it has drawn before such a wait, and must be able to end in the middle of it.
#pragma once

namespace solvarra::text {

class WaitObserver {
 public:
  virtual ~WaitObserver() = default;
  // A read is about to wait for bytes that are not there yet.
  virtual void BeforeWait() = 0;
  // A read, write or open returned, also when a signal cut it short. Throws
  // to end the run when the user or a signal asked for that.
  virtual void AfterWait() = 0;
};

}  // namespace solvarra::text
