#include "platform/windows/console_terminal.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/size_notice.h"
#include "end/run_end.h"
#include "platform/windows/console_events.h"
#include "platform/windows/key_translation.h"
#include "platform/windows/system_errors.h"

namespace solvarra::platform {

using console::kScreenColumns;
using console::kScreenRows;

namespace {

// How often a too-small window is measured again.
constexpr DWORD kSizeCheckMilliseconds = 250;
// Events taken from the console in one read; keys typed ahead come by the
// thousand.
constexpr DWORD kEventsPerRead = 256;
// The console has no blinking: the attribute's top bit would brighten the
// background instead, so it is left out and the colours stay the screen's.
constexpr WORD kColourBits = 0x7F;

CHAR_INFO CellInfo(const console::Cell& cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(console::Cp437CodePoint(cell.byte));
  info.Attributes = static_cast<WORD>(cell.attribute & kColourBits);
  return info;
}

HANDLE OpenConsoleDevice(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

bool ConsoleTerminal::ConsoleAtHand() {
  return IsConsole(::GetStdHandle(STD_INPUT_HANDLE)) ||
         IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
}

std::unique_ptr<ConsoleTerminal> ConsoleTerminal::Open() {
  if (!ConsoleAtHand()) return nullptr;
  HANDLE input = OpenConsoleDevice(L"CONIN$");
  HANDLE output = OpenConsoleDevice(L"CONOUT$");
  Saved saved;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      !::GetConsoleMode(input, &saved.input_mode) ||
      !::GetConsoleMode(output, &saved.output_mode) ||
      !::GetConsoleCursorInfo(output, &saved.cursor) ||
      !::GetConsoleScreenBufferInfo(output, &info)) {
    if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
    return nullptr;
  }
  saved.attributes = info.wAttributes;
  // From here on the destructor undoes whatever part of the set-up was done.
  std::unique_ptr<ConsoleTerminal> terminal(new ConsoleTerminal(input, output, saved));
  InstallControlHandler();
  terminal->EnterRunModes();
  return terminal;
}

// The opening counts as a frame, as on every terminal: a run whose keys were
// typed ahead draws its first frame when one is due or a read would wait.
ConsoleTerminal::ConsoleTerminal(HANDLE input, HANDLE output, const Saved& saved)
    : input_(input), output_(output), saved_(saved), schedule_(Clock::now()) {}

void ConsoleTerminal::EnterRunModes() {
  DWORD input_mode = ENABLE_PROCESSED_INPUT    // Ctrl-C comes to the handler, the break
                     | ENABLE_WINDOW_INPUT     // a resize comes as an event
                     | ENABLE_EXTENDED_FLAGS;  // with quick edit off: a click selecting text
                                               // would hold every write back
  // No line input and no echo: every key arrives at once, unshown.
  if (!::SetConsoleMode(input_, input_mode)) {
    throw end::RunEnd::IoError(LastSystemError(), "set console mode");
  }
  // Processed output for the bell and the line break below the screen.
  ::SetConsoleMode(output_, saved_.output_mode | ENABLE_PROCESSED_OUTPUT);
  CONSOLE_CURSOR_INFO cursor = saved_.cursor;
  cursor.bVisible = TRUE;
  ::SetConsoleCursorInfo(output_, &cursor);
}

void ConsoleTerminal::Restore() noexcept {
  if (restored_) return;
  restored_ = true;
  // The cursor to column 1 of the row below the screen; on a window of
  // exactly 25 rows at the buffer's end the line break scrolls it up by one.
  ::SetConsoleCursorPosition(output_,
                             COORD{origin_.X, static_cast<SHORT>(origin_.Y + kScreenRows - 1)});
  DWORD written;
  ::WriteConsoleW(output_, L"\r\n", 2, &written, nullptr);
  // Keys typed but never read are not handed to the shell.
  ::FlushConsoleInputBuffer(input_);
  ::SetConsoleMode(input_, saved_.input_mode);
  ::SetConsoleMode(output_, saved_.output_mode);
  ::SetConsoleCursorInfo(output_, &saved_.cursor);
  RemoveControlHandler();
  ::CloseHandle(input_);
  ::CloseHandle(output_);
}

EndRequest ConsoleTerminal::PendingEnd() { return PendingControlEnd(); }

std::optional<std::uint8_t> ConsoleTerminal::ReadKey() {
  if (restored_)
    throw end::RunEnd::IoError(end::IoError::Own(end::ErrorKind::kFileNotOpen), "read console");
  for (;;) {
    if (PendingEnd().kind != EndRequest::Kind::kNone) return std::nullopt;
    if (!keys_.empty()) {
      std::uint8_t key = keys_.front();
      keys_.pop_front();
      return key;
    }
    // The run is about to wait for the user: the screen must be current.
    if (frame_put_off_ && !InputWaiting()) DrawFrame(*frame_put_off_, Clock::now());
    int repaint_wait = RepaintWhenDue();
    std::array<HANDLE, 2> waits = {input_, WakeEvent()};
    DWORD count = waits[1] ? 2 : 1;
    DWORD timeout = repaint_wait < 0 ? INFINITE : static_cast<DWORD>(repaint_wait);
    DWORD ready = ::WaitForMultipleObjects(count, waits.data(), FALSE, timeout);
    if (ready == WAIT_FAILED) Failed("read console");
    if (ready == WAIT_OBJECT_0) ReadAvailableEvents();
  }
}

void ConsoleTerminal::ReadAvailableEvents() {
  DWORD waiting = 0;
  if (!::GetNumberOfConsoleInputEvents(input_, &waiting)) Failed("read console");
  if (waiting == 0) return;
  std::array<INPUT_RECORD, kEventsPerRead> events;
  DWORD count = 0;
  if (!::ReadConsoleInputW(input_, events.data(),
                           waiting < kEventsPerRead ? waiting : kEventsPerRead, &count)) {
    Failed("read console");
  }
  for (DWORD i = 0; i < count; ++i) {
    if (events[i].EventType == KEY_EVENT) {
      TranslateKeyEvent(events[i].Event.KeyEvent, keys_);
    } else if (events[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
      resized_ = true;
    }
  }
}

bool ConsoleTerminal::KeyWaiting() {
  if (!keys_.empty()) return true;
  if (!InputWaiting()) return false;
  ReadAvailableEvents();
  return !keys_.empty();
}

bool ConsoleTerminal::InputWaiting() const {
  DWORD waiting = 0;
  return ::GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0;
}

int ConsoleTerminal::RepaintWhenDue() {
  if (resized_) repaint_due_ = true;
  if (!repaint_due_ || !has_frame_) return -1;
  Clock::time_point now = Clock::now();
  if (!schedule_.Due(now)) return schedule_.MillisecondsUntilDue(now);
  // A storm of resizes repaints at the frame rate, never once per event.
  repaint_due_ = false;
  schedule_.Drawn(now);
  if (WaitUntilScreenFits()) {
    window_known_ = false;
    Draw(shown_, cursor_column_, cursor_row_, false);
  }
  return -1;
}

void ConsoleTerminal::Present(const Screen& screen, FrameTiming timing) {
  if (restored_) return;
  Clock::time_point now = Clock::now();
  if (!schedule_.DrawsNow(timing, now, [this] { return KeyWaiting(); })) {
    frame_put_off_ = &screen;  // drawn by a later frame, or before a read waits
    return;
  }
  DrawFrame(screen, now);
}

void ConsoleTerminal::DrawFrame(const Screen& screen, Clock::time_point now) {
  frame_put_off_ = nullptr;
  if (!WaitUntilScreenFits()) return;
  // Bells written between two frames are heard as one.
  bool bell = screen.BellCount() > bells_heard_;
  bells_heard_ = screen.BellCount();
  Draw(screen.Cells(), screen.CursorScreenColumn(), screen.CursorScreenRow(), bell);
  repaint_due_ = false;
  schedule_.Drawn(now);
}

void ConsoleTerminal::Draw(const CellGrid& cells, int cursor_column, int cursor_row, bool bell) {
  bool every_row = !window_known_;
  if (every_row) ClearWindow();
  for (int row = 0; row < kScreenRows;) {
    if (!every_row && cells[row] == shown_[row]) {
      ++row;
      continue;
    }
    int last = row;
    while (last + 1 < kScreenRows && (every_row || cells[last + 1] != shown_[last + 1])) {
      ++last;
    }
    WriteRows(cells, row, last);
    row = last + 1;
  }
  if (&cells != &shown_) shown_ = cells;
  has_frame_ = window_known_ = true;
  if (bell) {
    DWORD written;
    ::WriteConsoleW(output_, L"\a", 1, &written, nullptr);
  }
  COORD cursor{static_cast<SHORT>(origin_.X + cursor_column),
               static_cast<SHORT>(origin_.Y + cursor_row)};
  if (!::SetConsoleCursorPosition(output_, cursor)) Failed("write console");
  cursor_column_ = cursor_column;
  cursor_row_ = cursor_row;
}

void ConsoleTerminal::WriteRows(const CellGrid& cells, int first, int last) {
  std::array<CHAR_INFO, kScreenColumns * kScreenRows> buffer;
  int rows = last - first + 1;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      buffer[row * kScreenColumns + column] = CellInfo(cells[first + row][column]);
    }
  }
  SMALL_RECT area{origin_.X, static_cast<SHORT>(origin_.Y + first),
                  static_cast<SHORT>(origin_.X + kScreenColumns - 1),
                  static_cast<SHORT>(origin_.Y + last)};
  if (!::WriteConsoleOutputW(output_, buffer.data(),
                             COORD{kScreenColumns, static_cast<SHORT>(rows)}, COORD{0, 0}, &area)) {
    Failed("write console");
  }
}

void ConsoleTerminal::ClearWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) Failed("write console");
  DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
  for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
    DWORD written;
    COORD start{info.srWindow.Left, row};
    ::FillConsoleOutputCharacterW(output_, L' ', width, start, &written);
    ::FillConsoleOutputAttribute(output_, saved_.attributes, width, start, &written);
  }
}

void ConsoleTerminal::DiscardPendingKeys() {
  // The flush drops every event; a resize among them is taken note of first.
  if (!restored_) ReadAvailableEvents();
  keys_.clear();
  if (!restored_) ::FlushConsoleInputBuffer(input_);
}

void ConsoleTerminal::Finish(const Screen& screen) {
  if (restored_) return;
  std::optional<end::RunEnd> failure;
  try {
    if (WaitUntilScreenFits()) {
      DrawFrame(screen, Clock::now());
    } else {
      ClearWindow();  // too small to show the screen and told to end
    }
  } catch (const end::RunEnd& end) {
    failure = end;
  }
  Restore();
  // A console that is closing refuses the last frame; the close is the
  // run's end, not the refused write.
  if (failure && PendingControlEnd().kind != EndRequest::Kind::kSignal) throw *failure;
}

bool ConsoleTerminal::WaitUntilScreenFits() {
  for (;;) {
    bool resized = resized_;
    resized_ = false;
    // The size only changes with a resize event, so a fit once found holds.
    if (screen_fits_ && !resized) return true;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // A console that cannot tell its size is taken to be large enough.
    bool known = ::GetConsoleScreenBufferInfo(output_, &info) != 0;
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (!known || (columns >= kScreenColumns && rows >= kScreenRows)) {
      if (known) origin_ = {info.srWindow.Left, info.srWindow.Top};
      // The console reflows or keeps what it showed; either way it is drawn anew.
      if (notice_shown_ || resized) window_known_ = false;
      notice_shown_ = false;
      screen_fits_ = true;
      return true;
    }
    screen_fits_ = false;
    if (PendingEnd().kind != EndRequest::Kind::kNone) return false;
    if (!notice_shown_ || notice_size_.X != columns || notice_size_.Y != rows) {
      ShowSizeNotice(columns, rows);
    }
    // Keys typed meanwhile stay queued in the console; a control event ends
    // the wait early.
    if (HANDLE wake = WakeEvent()) {
      ::WaitForSingleObject(wake, kSizeCheckMilliseconds);
    } else {
      ::Sleep(kSizeCheckMilliseconds);
    }
    resized_ = true;  // measured again
  }
}

void ConsoleTerminal::ShowSizeNotice(int columns, int rows) {
  ClearWindow();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output_, &info);
  std::vector<std::string> lines = console::SizeNoticeLines(columns, rows);
  SHORT row = info.srWindow.Top;
  for (const std::string& line : lines) {
    std::wstring text(line.begin(), line.end());
    DWORD written;
    ::WriteConsoleOutputCharacterW(output_, text.c_str(), static_cast<DWORD>(text.size()),
                                   COORD{info.srWindow.Left, row++}, &written);
  }
  SHORT end_column = static_cast<SHORT>(info.srWindow.Left + lines.back().size());
  ::SetConsoleCursorPosition(output_, COORD{end_column, static_cast<SHORT>(row - 1)});
  window_known_ = false;
  notice_shown_ = true;
  notice_size_ = {static_cast<SHORT>(columns), static_cast<SHORT>(rows)};
}

void ConsoleTerminal::Failed(const char* operation) {
  end::IoError error = LastSystemError();
  // Cut short by the run's end: the window holds part of a frame.
  if (PendingControlEnd().kind != EndRequest::Kind::kNone) {
    window_known_ = false;
    return;
  }
  throw end::RunEnd::IoError(error, operation);
}

}  // namespace solvarra::platform
