// The clock that frames are timed by.
#pragma once

#include <chrono>

namespace solvarra::platform {

// The frame clock. Frames are timed once per write, and the coarse clock
// costs far less to read; its few milliseconds of resolution are well within
// the frame interval.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() noexcept;
};

}  // namespace solvarra::platform
