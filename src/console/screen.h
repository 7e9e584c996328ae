// The exact in-memory model of the 80x25 colour text screen.
//
// Coordinates: the screen's cells are addressed 0-based, column 0..79 and row
// 0..24, with (0,0) the top-left cell. Everything the program asks for is
// 1-based and relative to the active window: column 1, row 1 is the window's
// top-left cell. A WindowState stores the corners 0-based and the cursor
// 1-based, as the operations below do.
//
// Attributes are 8 bits: bits 0-3 foreground (bit 3 intensity), bits 4-6
// background, bit 7 blink. The model holds every rule of windows, wrap,
// scroll, cursor and attribute; the terminal adapter only draws its cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace solvarra::console {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::uint8_t kNormalAttribute = 0x07;  // light grey on black

enum Colour : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t attribute = kNormalAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};
// The screen writes cells as pairs of bytes, character first.
static_assert(sizeof(Cell) == 2 && offsetof(Cell, byte) == 0);

using CellRow = std::array<Cell, kScreenColumns>;
using CellGrid = std::array<CellRow, kScreenRows>;

// Window corners, 0-based screen column and row, both inclusive.
struct WindowRect {
  int left = 0;
  int top = 0;
  int right = kScreenColumns - 1;
  int bottom = kScreenRows - 1;
};

// The index of the first character in `text` that the screen acts on instead
// of showing it (CR, LF, backspace, bell), or text.size() when there is none.
std::size_t FindControlCharacter(std::string_view text);
// Every character that FindControlCharacter finds is a byte below this one.
inline constexpr std::uint8_t kControlCharacterLimit = '\r' + 1;

class Screen {
 public:
  // A screen of blanks in the normal attribute, the whole screen the window.
  explicit Screen(std::uint8_t normal_attribute = kNormalAttribute);

  // Makes the 1-based rectangle the window, cursor at its top-left; ignored
  // unless 1 <= left <= right <= 80 and 1 <= top <= bottom <= 25.
  void SetWindow(int left, int top, int right, int bottom);
  // Fills the window with blanks in the current attribute; cursor to top-left.
  void ClearWindow();
  // Moves the cursor within the window (1-based); ignored outside it.
  void MoveCursor(int column, int row);
  int CursorColumn() const { return cursor_column_ - window_.left + 1; }
  int CursorRow() const { return cursor_row_ - window_.top + 1; }

  // Foreground := colour AND 15; blink set when colour > 15; background stays.
  void SetTextColour(int colour);
  // Background := colour AND 7; foreground and blink stay.
  void SetBackground(int colour);
  void HighVideo() { attribute_ |= 0x08; }
  void NormalVideo() { attribute_ = normal_attribute_; }

  // Writes the text at the cursor, wrapping and scrolling inside the window.
  // CR, LF, backspace and bell act as control characters; the bell is
  // counted in BellCount for the terminal to sound.
  void WriteText(std::string_view text);
  // Carriage return and line feed.
  void WriteLineBreak();
  // Blanks the cell under the cursor in the current attribute; the cursor
  // stays (erasing a typed character must not wrap or scroll).
  void BlankCursorCell();

  const CellGrid& Cells() const {
    ApplyPendingScrolls();
    return cells_;
  }
  const Cell& CellAt(int column, int row) const { return Cells()[row][column]; }
  const WindowRect& Window() const { return window_; }
  std::uint8_t Attribute() const { return attribute_; }
  // The cursor's 0-based screen cell.
  int CursorScreenColumn() const { return cursor_column_; }
  int CursorScreenRow() const { return cursor_row_; }
  // Bells written so far; the terminal sounds the ones it has not seen.
  unsigned BellCount() const { return bells_; }

 private:
  void ActOnControlCharacter(char c);
  // Puts the ordinary characters that begin `text` at the cursor, as many
  // as fit before the window's right edge, then wraps if the edge was
  // passed. Returns how many it put.
  std::size_t PutCharacters(std::string_view text);
  void LineFeed();
  void ScrollWindowUp();
  // Moves the rows above the window's bottom row by the scrolls put off so
  // far, all at once; see pending_scrolls_.
  void ApplyPendingScrolls() const;
  // Before a write to the cursor's row: only the bottom row may be written
  // while scrolls are put off.
  void PrepareCursorRow() {
    if (cursor_row_ != window_.bottom) ApplyPendingScrolls();
  }

  // A window that lists line after line scrolls once per line: a reload's
  // prompt panel once per question, and moving all its rows every time
  // costs a reload a fifth more instructions (bench/RESULTS.md). So a scroll
  // only moves the bottom row into scrolled_rows_ (a ring of the last rows
  // that left the bottom) and blanks it; the rows above take their new
  // contents when the cells are next read or written, whatever the number
  // of scrolls meanwhile. The bottom row itself is always current.
  mutable CellGrid cells_;
  mutable int pending_scrolls_ = 0;
  mutable CellGrid scrolled_rows_;
  WindowRect window_;
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  std::uint8_t attribute_;
  std::uint8_t normal_attribute_;
  unsigned bells_ = 0;
};

}  // namespace solvarra::console
