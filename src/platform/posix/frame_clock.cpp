/*
 * Reads the kernel's coarse monotonic clock, so setting the system time does not shift frame
 * intervals.
 */
#include "platform/posix/frame_clock.h"

#include <time.h>

namespace solvarra::platform {

Clock::time_point Clock::now() noexcept {
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
  return time_point(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
}

}  // namespace solvarra::platform
