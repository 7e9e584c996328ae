#include "platform/windows/console_device.h"

#include <windows.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "end/run_end.h"
#include "platform/windows/console_events.h"
#include "platform/windows/key_translation.h"
#include "platform/windows/system_errors.h"

namespace solvarra::platform {

using console::CellGrid;
using console::EndRequest;
using console::FrameClock;
using console::KeyQueue;
using console::kScreenColumns;
using console::kScreenRows;
using console::WindowSize;

namespace {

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

HANDLE OpenConsoleHandle(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

class ConsoleDevice final : public console::TerminalDevice {
 public:
  static std::unique_ptr<ConsoleDevice> Open();

  ConsoleDevice(const ConsoleDevice&) = delete;
  ConsoleDevice& operator=(const ConsoleDevice&) = delete;
  // Gives the console back if Restore was not called.
  ~ConsoleDevice() override { Restore(); }

  FrameClock::time_point Now() override;
  bool InputWaiting() override;
  void ReadWaitingInput(KeyQueue& keys) override { ReadAvailableEvents(keys); }
  void WaitForInput(KeyQueue& keys, int milliseconds) override;
  // The flush drops every event; a resize among them is taken note of first.
  void DiscardInput() override;
  EndRequest PendingEnd() override;
  bool TakeWindowChange() override;
  // Also places the screen at the window's top-left while the window holds
  // it.
  std::optional<WindowSize> Size() override;
  void Sleep(int milliseconds) override;
  void DrawFrame(const console::Screen& screen) override;
  void Redraw() override;
  void Invalidate() override { window_known_ = false; }
  void ShowNotice(const std::vector<std::string>& lines) override;
  std::string_view WindowName() const override { return "console window"; }
  // Fills the window with blanks in the console's own colours.
  void Clear() override;
  void Restore() noexcept override;

 private:
  // What the run changes, as it was found.
  struct Saved {
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    WORD attributes = 0;  // the colours text is written in, which blanks take
  };

  ConsoleDevice(HANDLE input, HANDLE output, const Saved& saved);

  void EnterRunModes();
  // Reads the events the console holds, without waiting, and turns the key
  // presses among them into key bytes.
  void ReadAvailableEvents(KeyQueue& keys);
  // Draws `cells` over what the window shows (everything when that is not
  // known), rings a bell if asked, and puts the cursor at the cell.
  void Draw(const CellGrid& cells, int cursor_column, int cursor_row, bool bell);
  void WriteRows(const CellGrid& cells, int first, int last);
  // A console call that failed: the end it belongs to when a control event
  // cut it short, else the I/O error.
  void Failed(const char* operation);

  HANDLE input_;
  HANDLE output_;
  Saved saved_;
  CellGrid shown_{};       // the last frame drawn; the window shows it while window_known_
  int cursor_column_ = 0;  // the last frame's cursor, 0-based screen cell
  int cursor_row_ = 0;
  bool window_known_ = false;
  COORD origin_{};  // the window's top-left cell, where the screen's stands
  unsigned bells_heard_ = 0;
  bool resized_ = false;  // a resize event came and was not yet taken
  bool restored_ = false;
};

}  // namespace

bool ConsoleAtHand() {
  return IsConsole(::GetStdHandle(STD_INPUT_HANDLE)) ||
         IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
}

std::unique_ptr<console::TerminalDevice> OpenConsoleDevice() { return ConsoleDevice::Open(); }

std::unique_ptr<ConsoleDevice> ConsoleDevice::Open() {
  if (!ConsoleAtHand()) return nullptr;
  HANDLE input = OpenConsoleHandle(L"CONIN$");
  HANDLE output = OpenConsoleHandle(L"CONOUT$");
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
  std::unique_ptr<ConsoleDevice> device(new ConsoleDevice(input, output, saved));
  InstallControlHandler();
  device->EnterRunModes();
  return device;
}

ConsoleDevice::ConsoleDevice(HANDLE input, HANDLE output, const Saved& saved)
    : input_(input), output_(output), saved_(saved) {}

void ConsoleDevice::EnterRunModes() {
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

void ConsoleDevice::Restore() noexcept {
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

FrameClock::time_point ConsoleDevice::Now() {
  return FrameClock::time_point(std::chrono::duration_cast<FrameClock::duration>(
      std::chrono::steady_clock::now().time_since_epoch()));
}

bool ConsoleDevice::InputWaiting() {
  DWORD waiting = 0;
  return ::GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0;
}

void ConsoleDevice::ReadAvailableEvents(KeyQueue& keys) {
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
      TranslateKeyEvent(events[i].Event.KeyEvent, keys);
    } else if (events[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
      resized_ = true;
    }
  }
}

void ConsoleDevice::WaitForInput(KeyQueue& keys, int milliseconds) {
  std::array<HANDLE, 2> waits = {input_, WakeEvent()};
  DWORD count = waits[1] ? 2 : 1;
  DWORD timeout = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
  DWORD ready = ::WaitForMultipleObjects(count, waits.data(), FALSE, timeout);
  if (ready == WAIT_FAILED) Failed("read console");
  if (ready == WAIT_OBJECT_0) ReadAvailableEvents(keys);
}

void ConsoleDevice::DiscardInput() {
  if (restored_) return;
  KeyQueue dropped;
  ReadAvailableEvents(dropped);
  ::FlushConsoleInputBuffer(input_);
}

EndRequest ConsoleDevice::PendingEnd() { return PendingControlEnd(); }

bool ConsoleDevice::TakeWindowChange() { return std::exchange(resized_, false); }

std::optional<WindowSize> ConsoleDevice::Size() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) return std::nullopt;
  WindowSize size{info.srWindow.Right - info.srWindow.Left + 1,
                  info.srWindow.Bottom - info.srWindow.Top + 1};
  if (size.columns >= kScreenColumns && size.rows >= kScreenRows) {
    origin_ = {info.srWindow.Left, info.srWindow.Top};
  }
  return size;
}

void ConsoleDevice::Sleep(int milliseconds) {
  if (HANDLE wake = WakeEvent()) {
    ::WaitForSingleObject(wake, static_cast<DWORD>(milliseconds));
  } else {
    ::Sleep(static_cast<DWORD>(milliseconds));
  }
}

void ConsoleDevice::DrawFrame(const console::Screen& screen) {
  // Bells written between two frames are heard as one.
  bool bell = screen.BellCount() > bells_heard_;
  bells_heard_ = screen.BellCount();
  Draw(screen.Cells(), screen.CursorScreenColumn(), screen.CursorScreenRow(), bell);
}

void ConsoleDevice::Redraw() {
  window_known_ = false;
  Draw(shown_, cursor_column_, cursor_row_, false);
}

void ConsoleDevice::Draw(const CellGrid& cells, int cursor_column, int cursor_row, bool bell) {
  bool every_row = !window_known_;
  if (every_row) Clear();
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
  window_known_ = true;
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

void ConsoleDevice::WriteRows(const CellGrid& cells, int first, int last) {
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

void ConsoleDevice::Clear() {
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

void ConsoleDevice::ShowNotice(const std::vector<std::string>& lines) {
  Clear();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(output_, &info);
  SHORT row = info.srWindow.Top;
  for (const std::string& line : lines) {
    std::wstring text(line.begin(), line.end());
    DWORD written;
    ::WriteConsoleOutputCharacterW(output_, text.c_str(), static_cast<DWORD>(text.size()),
                                   COORD{info.srWindow.Left, row++}, &written);
  }
  SHORT end_column = static_cast<SHORT>(info.srWindow.Left + lines.back().size());
  ::SetConsoleCursorPosition(output_, COORD{end_column, static_cast<SHORT>(row - 1)});
}

void ConsoleDevice::Failed(const char* operation) {
  end::IoError error = LastSystemError();
  // Cut short by the run's end: the window holds part of a frame.
  if (PendingControlEnd().kind != EndRequest::Kind::kNone) {
    window_known_ = false;
    return;
  }
  throw end::RunEnd::IoError(error, operation);
}

}  // namespace solvarra::platform
