#include "console/screen.h"

#include <algorithm>

namespace solvarra::console {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kBackspace = '\b';
constexpr char kBell = '\a';

constexpr unsigned kControlCharacters =
    1u << kCarriageReturn | 1u << kLineFeed | 1u << kBackspace | 1u << kBell;

// Printable characters fail the first test, so a run of text costs one
// comparison a character.
bool IsControlCharacter(char c) {
  auto code = static_cast<unsigned char>(c);
  return code <= kCarriageReturn && (kControlCharacters >> code & 1u) != 0;
}
}  // namespace

Screen::Screen(std::uint8_t normal_attribute)
    : attribute_(normal_attribute), normal_attribute_(normal_attribute) {
  for (auto& row : cells_) row.fill(Cell{' ', normal_attribute});
}

void Screen::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > kScreenColumns) return;
  if (top < 1 || top > bottom || bottom > kScreenRows) return;
  window_ = {left - 1, top - 1, right - 1, bottom - 1};
  cursor_column_ = window_.left;
  cursor_row_ = window_.top;
}

void Screen::ClearWindow() {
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
    case kCarriageReturn: cursor_column_ = window_.left; break;
    case kLineFeed: LineFeed(); break;
    case kBackspace:
      if (cursor_column_ > window_.left) --cursor_column_;
      break;
    case kBell: ++bells_; break;
    default: break;
  }
}

void Screen::WriteLineBreak() {
  cursor_column_ = window_.left;
  LineFeed();
}

std::size_t Screen::PutCharacters(std::string_view text) {
  auto& row = cells_[cursor_row_];
  std::size_t room = static_cast<std::size_t>(window_.right - cursor_column_ + 1);
  std::size_t limit = std::min(room, text.size());
  std::size_t count = 0;
  while (count < limit && !IsControlCharacter(text[count])) ++count;
  Cell* cell = &row[cursor_column_];
  for (std::size_t i = 0; i < count; ++i) {
    cell[i] = Cell{static_cast<std::uint8_t>(text[i]), attribute_};
  }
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
  for (int row = window_.top; row < window_.bottom; ++row) {
    std::copy_n(cells_[row + 1].begin() + window_.left, width, cells_[row].begin() + window_.left);
  }
  std::fill_n(cells_[window_.bottom].begin() + window_.left, width, Cell{' ', attribute_});
}

}  // namespace solvarra::console
