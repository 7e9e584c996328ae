// A wait observer for the readers' tests: it counts the waits a reader tells
// of, and ends a wait that would block as the run's end would, once the
// first `waits_let_through` have passed.
#pragma once

#include "end/run_end.h"
#include "text/wait_observer.h"

namespace solvarra::testing {

class CountingObserver : public text::WaitObserver {
 public:
  void BeforeWait() override {
    if (++before > waits_let_through) throw end::RunEnd::Break();
  }
  void AfterWait() override { ++after; }
  int before = 0;
  int after = 0;
  int waits_let_through = 0;
};

}  // namespace solvarra::testing
