// The Windows console behind console::Terminal: the 80x25 screen drawn with
// the console's cell API in the top-left 80x25 cells of its window, keys read
// as input events, so that standard input stays free for the element sets.
//
// A frame writes the rows that changed since the last one, each run of them
// with one WriteConsoleOutputW; a cell is the screen model's character,
// through the CP437 table, and its attribute byte, whose colour bits are the
// console's. The console's modes, cursor size and visibility are taken at
// the opening and given back at every end, with the final screen left as
// drawn and the cursor on the row below it.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "console/frame_schedule.h"
#include "console/terminal.h"

namespace solvarra::platform {

using console::CellGrid;
using console::EndRequest;
using console::FrameTiming;
using console::Screen;

class ConsoleTerminal final : public console::Terminal {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether a console is at hand: standard input or standard output is the
  // console. With both elsewhere the run is a script's (Task Scheduler, a
  // redirected batch job), and the console, if any, has nobody at it.
  static bool ConsoleAtHand();

  // Opens the process's console when standard input or standard output is
  // it and takes its modes for the run (the first frame clears the window);
  // empty without one. Throws end::RunEnd when the console refuses the
  // set-up.
  static std::unique_ptr<ConsoleTerminal> Open();

  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;
  // Gives the console back if Finish did not.
  ~ConsoleTerminal() override { Restore(); }

  std::optional<std::uint8_t> ReadKey() override;
  // A frame before a key read waits while a key is already there (typed
  // ahead); the frame put off is drawn as soon as a read would wait.
  void Present(const Screen& screen, FrameTiming timing) override;
  EndRequest PendingEnd() override;
  void DiscardPendingKeys() override;
  // Shows the final screen, then puts the cursor below it and gives the
  // console back.
  void Finish(const Screen& screen) override;

 private:
  // What the run changes, as it was found.
  struct Saved {
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    WORD attributes = 0;  // the colours text is written in, which blanks take
  };

  ConsoleTerminal(HANDLE input, HANDLE output, const Saved& saved);

  void EnterRunModes();
  void Restore() noexcept;
  // Reads the events the console holds, without waiting, and turns the key
  // presses among them into key bytes.
  void ReadAvailableEvents();
  bool KeyWaiting();
  bool InputWaiting() const;
  void DrawFrame(const Screen& screen, Clock::time_point now);
  // Draws `cells` over what the window shows (everything when that is not
  // known), rings a bell if asked, and puts the cursor at the cell.
  void Draw(const CellGrid& cells, int cursor_column, int cursor_row, bool bell);
  void WriteRows(const CellGrid& cells, int first, int last);
  // Fills the window with blanks in the console's own colours.
  void ClearWindow();
  // Waits, showing a notice, while the window is smaller than the screen.
  // False when an end request cut the wait short.
  bool WaitUntilScreenFits();
  void ShowSizeNotice(int columns, int rows);
  // Draws the last frame anew when a resize asked for it and a frame is due;
  // otherwise gives the milliseconds until it is due (-1: nothing to draw).
  int RepaintWhenDue();
  // A console call that failed: the end it belongs to when a control event
  // cut it short, else the I/O error.
  void Failed(const char* operation);

  HANDLE input_;
  HANDLE output_;
  Saved saved_;
  std::deque<std::uint8_t> keys_;
  CellGrid shown_{};       // the last frame drawn; the window shows it while window_known_
  int cursor_column_ = 0;  // the last frame's cursor, 0-based screen cell
  int cursor_row_ = 0;
  bool has_frame_ = false;
  bool window_known_ = false;
  COORD origin_{};  // the window's top-left cell, where the screen's stands
  unsigned bells_heard_ = 0;
  console::FrameSchedule<Clock> schedule_;
  const Screen* frame_put_off_ = nullptr;
  bool screen_fits_ = false;
  bool resized_ = false;  // a resize event came and was not yet acted on
  bool notice_shown_ = false;
  COORD notice_size_{};
  bool repaint_due_ = false;
  bool restored_ = false;
};

}  // namespace solvarra::platform
