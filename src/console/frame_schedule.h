// When a terminal draws the frames it is handed.
#pragma once

#include <chrono>

#include "console/terminal.h"
#include "console/terminal_device.h"

namespace solvarra::console {

// Frames are drawn at most 60 a second, so that keys typed ahead by the
// thousand and a storm of resizes are read between the frames instead of
// each drawing one. A terminal keeps one schedule on its device's clock.
class FrameSchedule {
 public:
  using TimePoint = FrameClock::time_point;
  static constexpr auto kInterval = std::chrono::microseconds(1'000'000 / 60);

  explicit FrameSchedule(TimePoint start) : last_frame_(start) {}

  bool Due(TimePoint now) const { return now - last_frame_ >= kInterval; }

  // The milliseconds a wait may last before the next frame is due.
  int MillisecondsUntilDue(TimePoint now) const {
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(last_frame_ + kInterval - now);
    return wait.count() > 0 ? static_cast<int>(wait.count()) : 0;
  }

  // Whether a frame handed over with `timing` is drawn at once rather than
  // put off. `key_waiting` counts only before a key is read: a frame then
  // waits while a key typed ahead is already there.
  bool DrawsNow(FrameTiming timing, TimePoint now, bool key_waiting) const {
    if (timing == FrameTiming::kNow) return true;
    if (timing == FrameTiming::kBeforeKey && !key_waiting) return true;
    return Due(now);
  }

  void Drawn(TimePoint now) { last_frame_ = now; }

 private:
  TimePoint last_frame_;
};

}  // namespace solvarra::console
