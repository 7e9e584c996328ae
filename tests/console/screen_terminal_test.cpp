#include "console/screen_terminal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "end/run_end.h"
#include "support/screen_text.h"

namespace solvarra::console {
namespace {

using std::chrono::milliseconds;
using Log = std::vector<std::string>;

// A terminal device in memory: the keys the system holds are set by the
// test, the window's size too, and the clock moves only when the test or a
// wait moves it. What the terminal asks of it is logged in order: frames
// ("full frame" when every cell is drawn) by the screen's first row, the
// waits with their limits, notices with their lines joined by '|'.
class FakeDevice final : public TerminalDevice {
 public:
  // What happens during one wait; with none left, a timed wait passes in
  // full.
  using Happening = std::function<void(FakeDevice&, int wait_milliseconds)>;

  FrameClock::time_point now{};
  std::string typed;  // keys the system holds, not read yet
  std::optional<WindowSize> size = WindowSize{80, 25};
  bool window_changed = false;
  EndRequest end;
  std::deque<Happening> during_waits;
  bool refuse_frames = false;
  Log log;

  FrameClock::time_point Now() override { return now; }
  bool InputWaiting() override { return !typed.empty(); }
  void ReadWaitingInput(KeyQueue& keys) override {
    keys.insert(keys.end(), typed.begin(), typed.end());
    typed.clear();
  }
  void WaitForInput(KeyQueue& keys, int wait) override {
    log.push_back("wait " + std::to_string(wait));
    if (typed.empty()) Wait(wait);  // input already there ends the wait at once
    ReadWaitingInput(keys);
  }
  void DiscardInput() override {
    log.push_back("discard");
    typed.clear();
  }
  EndRequest PendingEnd() override { return end; }
  bool TakeWindowChange() override { return std::exchange(window_changed, false); }
  std::optional<WindowSize> Size() override { return size; }
  void Sleep(int wait) override {
    log.push_back("sleep " + std::to_string(wait));
    Wait(wait);
  }
  void DrawFrame(const Screen& screen) override {
    if (refuse_frames)
      throw end::RunEnd::IoError(end::IoError::Own(end::ErrorKind::kDiskFull), "write console");
    log.push_back((known_ ? "frame " : "full frame ") + testing::RowTrimmed(screen, 1));
    known_ = true;
  }
  void Redraw() override {
    log.push_back("redraw");
    known_ = true;
  }
  void Invalidate() override { known_ = false; }
  void ShowNotice(const std::vector<std::string>& lines) override {
    std::string text = "notice ";
    for (const std::string& line : lines) text += (&line == &lines.front() ? "" : "|") + line;
    log.push_back(text);
  }
  void Clear() override { log.push_back("clear"); }
  void Restore() noexcept override { log.push_back("restore"); }

 private:
  void Wait(int wait) {
    if (!during_waits.empty()) {
      Happening happening = std::move(during_waits.front());
      during_waits.pop_front();
      happening(*this, wait);
    } else if (wait >= 0) {
      now += milliseconds(wait);
    } else {
      ADD_FAILURE() << "a wait without a limit, and nothing comes to end it";
      end = {EndRequest::Kind::kBreak, 0};
    }
  }

  bool known_ = false;  // the window shows the last frame drawn
};

FakeDevice::Happening Type(std::string keys) {
  return [keys](FakeDevice& device, int) { device.typed += keys; };
}
FakeDevice::Happening Elapse() {
  return [](FakeDevice& device, int wait) { device.now += milliseconds(wait); };
}
FakeDevice::Happening Resize(int columns, int rows) {
  return [=](FakeDevice& device, int) {
    device.size = WindowSize{columns, rows};
    device.window_changed = true;
  };
}
// The window keeps its size but no longer shows what it showed (the process
// was stopped and continued).
FakeDevice::Happening LoseWindow() {
  return [](FakeDevice& device, int) { device.window_changed = true; };
}
FakeDevice::Happening Break() {
  return [](FakeDevice& device, int) { device.end = {EndRequest::Kind::kBreak, 0}; };
}

class ScreenTerminalTest : public ::testing::Test {
 protected:
  ScreenTerminalTest() {
    auto fake = std::make_unique<FakeDevice>();
    device_ = fake.get();
    terminal_ = std::make_unique<ScreenTerminal>(std::move(fake));
  }

  FakeDevice& device() { return *device_; }
  ScreenTerminal& terminal() { return *terminal_; }
  void Write(std::string_view text, FrameTiming timing = FrameTiming::kWhenDue) {
    screen_.WriteText(text);
    terminal_->Present(screen_, timing);
  }

  Screen screen_;

 private:
  FakeDevice* device_;
  std::unique_ptr<ScreenTerminal> terminal_;
};

TEST_F(ScreenTerminalTest, WritesBetweenFramesArePutOffAndTheLastIsDrawnBeforeAReadWaits) {
  Write("one");  // the opening counts as a frame
  device().now += milliseconds(10);
  Write(" two");
  device().now += milliseconds(7);
  Write(" three");  // a frame interval after the opening
  Write(" four");
  EXPECT_EQ(device().log, (Log{"full frame one two three"}));
  device().during_waits = {Type("x")};
  EXPECT_EQ(terminal().ReadKey(), 'x');
  EXPECT_EQ(device().log, (Log{"full frame one two three", "frame one two three four", "wait -1"}));
}

TEST_F(ScreenTerminalTest, KeysTypedAheadAreAnsweredAtTheFrameRate) {
  device().typed = "abc";
  Write("Mode?", FrameTiming::kBeforeKey);
  EXPECT_EQ(terminal().ReadKey(), 'a');
  device().now += milliseconds(17);
  Write(" a", FrameTiming::kBeforeKey);  // a frame is due, though a key waits
  EXPECT_EQ(terminal().ReadKey(), 'b');
  Write(" b", FrameTiming::kBeforeKey);
  EXPECT_EQ(terminal().ReadKey(), 'c');
  Write(" c", FrameTiming::kBeforeKey);  // no key waits: the read would wait
  EXPECT_EQ(device().log, (Log{"full frame Mode? a", "frame Mode? a b c"}));
  // A frame for now is drawn at once, keys waiting or not, due or not.
  device().typed = "d";
  Write(" d", FrameTiming::kNow);
  EXPECT_EQ(device().log.back(), "frame Mode? a b c d");
  // Whether a key waits reads the system's input, so only a frame before a
  // read asks: the keys of a write between frames stay with the system.
  device().typed = "e";
  Write(" e");
  EXPECT_EQ(device().typed, "e");
}

TEST_F(ScreenTerminalTest, AStormOfResizesRedrawsTheLastFrameOncePerFrameInterval) {
  Write("Shown", FrameTiming::kNow);
  device().during_waits = {Resize(100, 30), Resize(90, 30), Elapse(), Type("x")};
  EXPECT_EQ(terminal().ReadKey(), 'x');
  EXPECT_EQ(device().log,
            (Log{"full frame Shown", "wait -1", "wait 17", "wait 17", "redraw", "wait -1"}));
  // The next frame draws every cell: the resized window's contents are
  // unknown.
  Write(" again", FrameTiming::kNow);
  EXPECT_EQ(device().log.back(), "frame Shown again");
}

TEST_F(ScreenTerminalTest, NothingIsRedrawnBeforeTheFirstFrame) {
  device().typed = "a";
  Write("Asked", FrameTiming::kBeforeKey);  // put off: a key waits
  EXPECT_EQ(terminal().ReadKey(), 'a');
  // A resize while more input waits and a frame would be due: there is no
  // frame yet to draw anew, and the frame put off waits for the read.
  device().typed = "b";
  device().window_changed = true;
  device().now += milliseconds(20);
  EXPECT_EQ(terminal().ReadKey(), 'b');
  device().during_waits = {Type("c")};
  EXPECT_EQ(terminal().ReadKey(), 'c');
  EXPECT_EQ(device().log, (Log{"wait -1", "full frame Asked", "wait -1"}));
}

const char kNotice60x20[] =
    "notice solvarra needs a terminal of at least 80x25; this one is|60x20. Enlarge it to "
    "continue, or press Ctrl-C to quit.";
const char kNotice70x24[] =
    "notice solvarra needs a terminal of at least 80x25; this one is 70x24.|Enlarge it to "
    "continue, or press Ctrl-C to quit.";

TEST_F(ScreenTerminalTest, ATooSmallWindowShowsANoticeUntilItHoldsTheScreen) {
  device().size = WindowSize{60, 20};
  device().during_waits = {Elapse(), Resize(70, 24), LoseWindow(), Resize(80, 25)};
  Write("Shown", FrameTiming::kNow);
  // Measured again without a change, the notice stands; a change shows it
  // anew, a larger window the screen in full.
  EXPECT_EQ(device().log, (Log{kNotice60x20, "sleep 250", "sleep 250", kNotice70x24, "sleep 250",
                               kNotice70x24, "sleep 250", "full frame Shown"}));
}

TEST_F(ScreenTerminalTest, WhetherAWindowHoldsTheScreen) {
  struct Case {
    std::optional<WindowSize> size;
    bool holds;
  };
  const Case cases[] = {
      {WindowSize{80, 25}, true},  {WindowSize{200, 60}, true}, {WindowSize{79, 25}, false},
      {WindowSize{80, 24}, false}, {std::nullopt, true},  // a window that cannot tell its size
  };
  for (const Case& c : cases) {
    auto fake = std::make_unique<FakeDevice>();
    FakeDevice& device = *fake;
    device.size = c.size;
    device.during_waits = {Break()};
    ScreenTerminal terminal(std::move(fake));
    screen_.WriteText("x");
    terminal.Present(screen_, FrameTiming::kNow);
    ASSERT_FALSE(device.log.empty());
    EXPECT_EQ(device.log.front().rfind("full frame", 0) == 0, c.holds)
        << (c.size ? c.size->columns : 0) << "x" << (c.size ? c.size->rows : 0);
  }
}

TEST_F(ScreenTerminalTest, ABreakEndsTheSizeWaitAndTheEndLeavesAClearedWindow) {
  device().size = WindowSize{60, 20};
  device().during_waits = {Break()};
  Write("Shown", FrameTiming::kNow);
  EXPECT_EQ(terminal().PendingEnd().kind, EndRequest::Kind::kBreak);
  EXPECT_EQ(terminal().ReadKey(), std::nullopt);
  terminal().Finish(screen_);
  EXPECT_EQ(device().log, (Log{kNotice60x20, "sleep 250", "clear", "restore"}));
}

TEST_F(ScreenTerminalTest, FinishShowsTheFinalScreenOnceAndGivesTheTerminalBack) {
  Write("Final");  // put off
  terminal().Finish(screen_);
  terminal().Finish(screen_);
  Write(" more", FrameTiming::kNow);
  EXPECT_EQ(device().log, (Log{"full frame Final", "restore"}));
  try {
    terminal().ReadKey();
    FAIL() << "a key read after the end";
  } catch (const end::RunEnd& end) {
    EXPECT_EQ(end.kind, end::EndKind::kIoError);
    EXPECT_EQ(end.error.Number(), end::kFileNotOpenError);
    EXPECT_EQ(end.location, "read console");
  }
}

TEST_F(ScreenTerminalTest, ARefusedFinalFrameIsTheRunsEndUnlessASignalCameWithIt) {
  for (EndRequest::Kind pending : {EndRequest::Kind::kNone, EndRequest::Kind::kSignal}) {
    auto fake = std::make_unique<FakeDevice>();
    FakeDevice& device = *fake;
    ScreenTerminal terminal(std::move(fake));
    device.refuse_frames = true;
    device.end = {pending, pending == EndRequest::Kind::kSignal ? 1 : 0};
    bool thrown = false;
    try {
      terminal.Finish(screen_);
    } catch (const end::RunEnd& end) {
      thrown = true;
      EXPECT_EQ(end.location, "write console");
    }
    EXPECT_EQ(thrown, pending == EndRequest::Kind::kNone);
    EXPECT_EQ(device.log, (Log{"restore"}));  // given back either way
  }
}

TEST_F(ScreenTerminalTest, DiscardingKeysDropsTheKeysReadAndThoseStillWaiting) {
  device().typed = "abc";
  Write("Asked", FrameTiming::kBeforeKey);  // reads the keys typed ahead
  device().typed = "de";
  terminal().DiscardPendingKeys();
  device().during_waits = {Type("z")};
  EXPECT_EQ(terminal().ReadKey(), 'z');
  EXPECT_EQ(device().log, (Log{"discard", "full frame Asked", "wait -1"}));
}

}  // namespace
}  // namespace solvarra::console
