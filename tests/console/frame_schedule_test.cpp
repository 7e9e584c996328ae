/*
 * Tests FrameSchedule with time points computed from a fixed start, so no result depends on a real
 * clock: first the decision to draw for each timing, then the countdown to the next frame and its
 * restart by Drawn.
 */
#include "console/frame_schedule.h"

#include <gtest/gtest.h>

#include "console/terminal_device.h"

namespace solvarra::console {
namespace {

using std::chrono::milliseconds;

using Schedule = FrameSchedule;
const FrameClock::time_point kStart{milliseconds(1000)};

TEST(FrameScheduleTest, AFrameIsDrawnAtOnceUnlessItCanWaitForTheNextOne) {
  struct Case {
    const char* what;
    FrameTiming timing;
    bool key_waiting;
    milliseconds since_last_frame;
    bool draws_now;
  };
  // The times lie on either side of the 17 ms interval: kWhenDue follows it alone, kBeforeKey
  // draws early unless a key is waiting, and kNow draws even after 0 ms.
  const Case cases[] = {
      {"a write between two frames", FrameTiming::kWhenDue, false, milliseconds(5), false},
      {"a write once a frame is due", FrameTiming::kWhenDue, false, milliseconds(17), true},
      {"before a read that would wait", FrameTiming::kBeforeKey, false, milliseconds(1), true},
      {"before a key typed ahead", FrameTiming::kBeforeKey, true, milliseconds(1), false},
      {"a key typed ahead, a frame due", FrameTiming::kBeforeKey, true, milliseconds(17), true},
      {"before a wait for something else", FrameTiming::kNow, true, milliseconds(0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Schedule schedule(kStart);
    EXPECT_EQ(schedule.DrawsNow(c.timing, kStart + c.since_last_frame, c.key_waiting), c.draws_now);
  }
}

TEST(FrameScheduleTest, TheNextFrameIsDueAFrameIntervalAfterTheLastOneDrawn) {
  Schedule schedule(kStart);
  EXPECT_EQ(schedule.MillisecondsUntilDue(kStart), 17);
  EXPECT_EQ(schedule.MillisecondsUntilDue(kStart + milliseconds(10)), 7);
  // An overdue frame reports 0, not -23.
  EXPECT_EQ(schedule.MillisecondsUntilDue(kStart + milliseconds(40)), 0);
  // The interval restarts at the drawing itself, so the next frame is due at 40 + 17 = 57, not at
  // 51, a multiple of 17 from the start.
  schedule.Drawn(kStart + milliseconds(40));
  EXPECT_FALSE(schedule.Due(kStart + milliseconds(56)));
  EXPECT_TRUE(schedule.Due(kStart + milliseconds(57)));
}

}  // namespace
}  // namespace solvarra::console
