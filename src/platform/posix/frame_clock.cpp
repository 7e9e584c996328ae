#include "platform/posix/frame_clock.h"

#include <time.h>

namespace solvarra::platform {

console::FrameClock::time_point FrameClockNow() noexcept {
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
  return console::FrameClock::time_point(std::chrono::seconds(time.tv_sec) +
                                         std::chrono::nanoseconds(time.tv_nsec));
}

}  // namespace solvarra::platform
