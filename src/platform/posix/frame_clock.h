// The clock that frames are timed by.
#pragma once

#include "console/terminal_device.h"

namespace solvarra::platform {

// The time now on the coarse monotonic clock. Frames are timed once per
// write, and the coarse clock costs far less to read; its few milliseconds
// of resolution are well within the frame interval.
console::FrameClock::time_point FrameClockNow() noexcept;

}  // namespace solvarra::platform
