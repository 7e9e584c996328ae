// What a terminal that keeps the screen shown needs of the system it runs
// on: keys read from its input, frames drawn in its window, the window's
// size, the time, and waits that a signal or a control event cuts short.
// Each platform's terminal or console stands behind it with its system calls
// alone; how often frames are drawn, which are put off, the wait for a window
// large enough and the run's end are ScreenTerminal's, the same everywhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/terminal.h"

namespace solvarra::console {

// The clock frames are paced by: a device's own monotonic time.
struct FrameClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<FrameClock>;
  static constexpr bool is_steady = true;
};

// A window's size in character cells.
struct WindowSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Key bytes as Terminal::ReadKey gives them, oldest first.
using KeyQueue = std::deque<std::uint8_t>;

class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;

  // The time now, on a clock that never goes back.
  virtual FrameClock::time_point Now() = 0;

  // Whether the system holds input that has not been read yet.
  virtual bool InputWaiting() = 0;
  // Reads the input the system holds, without waiting, and appends the whole
  // keys in it to `keys`. Throws end::RunEnd when the system refuses.
  virtual void ReadWaitingInput(KeyQueue& keys) = 0;
  // Waits until input comes and reads it as ReadWaitingInput does, until a
  // signal or control event wakes the run, or for `milliseconds` at most
  // (-1: without limit). A device whose keys span several bytes ends its wait
  // for the rest of a key itself.
  virtual void WaitForInput(KeyQueue& keys, int milliseconds) = 0;
  // Throws away the input not read yet and any key half read.
  virtual void DiscardInput() = 0;

  // A break or termination that arrived and was not yet acted on.
  virtual EndRequest PendingEnd() = 0;
  // Whether the window was resized, or lost what it showed, since the last
  // call.
  virtual bool TakeWindowChange() = 0;
  // The window's size; nothing when the system cannot tell it.
  virtual std::optional<WindowSize> Size() = 0;
  // Waits `milliseconds`, or less when a signal or control event wakes the
  // run; input that comes meanwhile stays unread.
  virtual void Sleep(int milliseconds) = 0;

  // Brings the window from the last frame drawn to `screen`'s (every cell
  // once it no longer shows that frame), with a bell for the screen's new
  // bells, and puts the cursor at the screen's cursor.
  virtual void DrawFrame(const Screen& screen) = 0;
  // Draws every cell of the last frame drawn anew.
  virtual void Redraw() = 0;
  // The window no longer shows the last frame: the next one draws every cell.
  virtual void Invalidate() = 0;
  // Clears the window and shows `lines` (at least one) from its top-left,
  // the cursor after the last.
  virtual void ShowNotice(const std::vector<std::string>& lines) = 0;
  // What its users call the window, for the notices about it.
  virtual std::string_view WindowName() const { return "terminal"; }
  // Clears the window.
  virtual void Clear() = 0;
  // Gives the terminal back as it was found, with the cursor on the row
  // below the screen. Safe to call more than once.
  virtual void Restore() noexcept = 0;
};

}  // namespace solvarra::console
