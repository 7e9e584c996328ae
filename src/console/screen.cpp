#include "console/screen.h"

#include <algorithm>
#include <cstring>

#include "text/byte_scan.h"
#include "text/simd_scan.h"

namespace solvarra::console {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kBackspace = '\b';
constexpr char kBell = '\a';

constexpr unsigned kControlCharacters =
    1u << kCarriageReturn | 1u << kLineFeed | 1u << kBackspace | 1u << kBell;
static_assert(kControlCharacters >> kControlCharacterLimit == 0);

// Fills `count` cells; written as a plain loop over the two bytes of a cell
// so that the compiler makes it a few vector stores.
void FillCells(Cell* cells, int count, Cell cell) {
  for (int i = 0; i < count; ++i) {
    cells[i].byte = cell.byte;
    cells[i].attribute = cell.attribute;
  }
}

// Printable characters fail the first test, so a run of text costs one
// comparison a character.
bool IsControlCharacter(char c) {
  auto code = static_cast<unsigned char>(c);
  return code <= kCarriageReturn && (kControlCharacters >> code & 1u) != 0;
}
}  // namespace

std::size_t FindControlCharacter(std::string_view text) {
  // Names and messages hold no control character: they are passed over a
  // word at a time, looking only at words with a byte below 14.
  return text::ScanBytes(
      text.data(), text.size(),
      [](std::uint64_t word) { return text::BytesBelow(word, kControlCharacterLimit); },
      IsControlCharacter);
}

Screen::Screen(std::uint8_t normal_attribute)
    : attribute_(normal_attribute), normal_attribute_(normal_attribute) {
  for (auto& row : cells_) row.fill(Cell{' ', normal_attribute});
}

void Screen::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > kScreenColumns) return;
  if (top < 1 || top > bottom || bottom > kScreenRows) return;
  WindowRect window{left - 1, top - 1, right - 1, bottom - 1};
  // Coming back to the same window keeps its scrolls put off.
  if (window.left != window_.left || window.top != window_.top || window.right != window_.right ||
      window.bottom != window_.bottom) {
    ApplyPendingScrolls();
  }
  window_ = window;
  cursor_column_ = window_.left;
  cursor_row_ = window_.top;
}

void Screen::ClearWindow() {
  pending_scrolls_ = 0;  // every row of the window is blanked anyway
  for (int row = window_.top; row <= window_.bottom; ++row) {
    std::fill(cells_[row].begin() + window_.left, cells_[row].begin() + window_.right + 1,
              Cell{' ', attribute_});
  }
  cursor_column_ = window_.left;
  cursor_row_ = window_.top;
}

void Screen::MoveCursor(int column, int row) {
  int screen_column = window_.left + column - 1;
  int screen_row = window_.top + row - 1;
  if (column < 1 || screen_column > window_.right) return;
  if (row < 1 || screen_row > window_.bottom) return;
  cursor_column_ = screen_column;
  cursor_row_ = screen_row;
}

void Screen::SetTextColour(int colour) {
  std::uint8_t blink = colour > 15 ? 0x80 : 0x00;
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (colour & 0x0F) | blink);
}

void Screen::SetBackground(int colour) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((colour & 0x07) << 4));
}

void Screen::WriteText(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    if (IsControlCharacter(text[index])) {
      ActOnControlCharacter(text[index]);
      ++index;
    } else {
      index += PutCharacters(text.substr(index));
    }
  }
}

void Screen::ActOnControlCharacter(char c) {
  switch (c) {
    case kCarriageReturn:
      cursor_column_ = window_.left;
      break;
    case kLineFeed:
      LineFeed();
      break;
    case kBackspace:
      if (cursor_column_ > window_.left) --cursor_column_;
      break;
    case kBell:
      ++bells_;
      break;
    default:
      break;
  }
}

void Screen::WriteLineBreak() {
  cursor_column_ = window_.left;
  LineFeed();
}

void Screen::BlankCursorCell() {
  PrepareCursorRow();
  cells_[cursor_row_][cursor_column_] = Cell{' ', attribute_};
}

std::size_t Screen::PutCharacters(std::string_view text) {
  PrepareCursorRow();
  auto& row = cells_[cursor_row_];
  std::size_t room = static_cast<std::size_t>(window_.right - cursor_column_ + 1);
  std::size_t limit = std::min(room, text.size());
  std::size_t count = FindControlCharacter(text.substr(0, limit));
  // A cell is its character's byte and then the attribute's.
  text::InterleaveBytes(text.data(), count, attribute_,
                        reinterpret_cast<unsigned char*>(&row[cursor_column_]));
  cursor_column_ += static_cast<int>(count);
  if (cursor_column_ > window_.right) {
    cursor_column_ = window_.left;
    LineFeed();
  }
  return count;
}

void Screen::LineFeed() {
  if (cursor_row_ < window_.bottom) {
    ++cursor_row_;
  } else {
    ScrollWindowUp();
  }
}

void Screen::ScrollWindowUp() {
  auto width = window_.right - window_.left + 1;
  auto bottom = cells_[window_.bottom].begin() + window_.left;
  if (window_.bottom > window_.top) {
    CellRow& scrolled = scrolled_rows_[pending_scrolls_ % kScreenRows];
    std::memcpy(&scrolled[window_.left], &*bottom, sizeof(Cell) * width);
    // Only the last scrolls matter once there are more than the window's
    // rows; dropping whole turns of the ring keeps the count small.
    if (++pending_scrolls_ == 2 * kScreenRows) pending_scrolls_ -= kScreenRows;
  }
  FillCells(&*bottom, width, Cell{' ', attribute_});
}

void Screen::ApplyPendingScrolls() const {
  if (pending_scrolls_ == 0) return;
  int width = window_.right - window_.left + 1;
  int above = window_.bottom - window_.top;  // the rows above the bottom one
  int from_ring = std::min(pending_scrolls_, above);
  // Rows that still hold a row from further down the window move up...
  int row = window_.top;
  for (; row < window_.top + above - from_ring; ++row) {
    std::copy_n(cells_[row + from_ring].begin() + window_.left, width,
                cells_[row].begin() + window_.left);
  }
  // ...and the last rows that scrolled off the bottom fill the rest, oldest first.
  for (int scroll = pending_scrolls_ - from_ring; scroll < pending_scrolls_; ++scroll, ++row) {
    std::copy_n(scrolled_rows_[scroll % kScreenRows].begin() + window_.left, width,
                cells_[row].begin() + window_.left);
  }
  pending_scrolls_ = 0;
}

}  // namespace solvarra::console
