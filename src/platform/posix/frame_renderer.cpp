#include "platform/posix/frame_renderer.h"

#include <array>
#include <cstring>

#include "console/cp437.h"

namespace solvarra::platform {

using console::AppendCp437Glyph;

namespace {

// The PC numbers its colours blue=1, red=4; ANSI numbers them red=1, blue=4.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kIntensityBit = 0x08;
// Room for the frame that a line written in an area makes, so that building
// it seldom reallocates.
constexpr std::size_t kTypicalFrameBytes = 1024;

// Appends a non-negative number in decimal, without the allocation of
// std::to_string: frames are made of many of these.
void AppendDecimal(int value, std::string& out) {
  if (value >= 10) AppendDecimal(value / 10, out);
  out.push_back(static_cast<char>('0' + value % 10));
}

int DecimalDigits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

int ForegroundCode(std::uint8_t attribute) {
  int colour = kAnsiColour[attribute & 0x07];
  return (attribute & kIntensityBit) ? 90 + colour : 30 + colour;
}

int BackgroundCode(std::uint8_t attribute) { return 40 + kAnsiColour[(attribute >> 4) & 0x07]; }

void AppendStyleCode(std::uint8_t attribute, std::string& out) {
  out += "\x1b[0;";
  AppendDecimal(ForegroundCode(attribute), out);
  out += ';';
  AppendDecimal(BackgroundCode(attribute), out);
  if (attribute & kBlinkBit) out += ";5";
  out += 'm';
}

// The code that turns the terminal from attribute `from`, set by an earlier
// code of ours, to `to`: only the parts that differ (nothing else can linger,
// since no code of ours sets anything but these three).
void AppendStyleChange(std::uint8_t from, std::uint8_t to, std::string& out) {
  out += "\x1b[";
  bool first = true;
  auto part = [&](int code) {
    if (!first) out += ';';
    AppendDecimal(code, out);
    first = false;
  };
  if (ForegroundCode(from) != ForegroundCode(to)) part(ForegroundCode(to));
  if (BackgroundCode(from) != BackgroundCode(to)) part(BackgroundCode(to));
  if ((from ^ to) & kBlinkBit) part((to & kBlinkBit) ? 5 : 25);
  out += 'm';
}

static_assert(sizeof(Cell) == 2, "cells compare as bytes");

bool SameRow(const CellRow& a, const CellRow& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// The first column from `from` on where the rows differ, kScreenColumns when
// none does. Unchanged stretches are passed over four cells at a time.
int NextChangedColumn(const CellRow& now, const CellRow& before, int from) {
  constexpr int kCellsPerWord = 4;
  int column = from;
  for (; column < kScreenColumns && column % kCellsPerWord != 0; ++column) {
    if (now[column] != before[column]) return column;
  }
  for (; column < kScreenColumns; column += kCellsPerWord) {
    if (std::memcmp(&now[column], &before[column], kCellsPerWord * sizeof(Cell)) == 0) continue;
    while (now[column] == before[column]) ++column;
    return column;
  }
  return kScreenColumns;
}

}  // namespace

std::string FrameRenderer::Render(const Screen& screen) {
  // Bells written between two frames are heard as one.
  bool bell = screen.BellCount() > bells_heard_;
  bells_heard_ = screen.BellCount();
  return Draw(screen.Cells(), screen.CursorScreenColumn(), screen.CursorScreenRow(), bell);
}

std::string FrameRenderer::Repaint() {
  if (!has_frame_) return {};
  InvalidateTerminal();
  return Draw(shown_, cursor_column_, cursor_row_, false);
}

std::string FrameRenderer::Draw(const CellGrid& cells, int cursor_column, int cursor_row,
                                bool bell) {
  std::string out;
  out.reserve(kTypicalFrameBytes);
  bool repaint_all = !terminal_known_;
  if (repaint_all) {
    out += kHideCursor;
    out += kClearTerminal;
    terminal_column_ = terminal_row_ = terminal_style_ = -1;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    if (repaint_all || !SameRow(cells[row], shown_[row]))
      DrawRow(cells[row], row, repaint_all, out);
    if (&cells != &shown_) shown_[row] = cells[row];
  }
  bool drew = !out.empty();
  has_frame_ = terminal_known_ = true;
  if (bell) out += '\a';
  if (terminal_column_ != cursor_column || terminal_row_ != cursor_row) {
    AppendCursorMove(cursor_column, cursor_row, out);
  }
  if (drew) out += kShowCursor;
  cursor_column_ = cursor_column;
  cursor_row_ = cursor_row;
  return out;
}

void FrameRenderer::DrawRow(const CellRow& cells, int row, bool every_cell, std::string& out) {
  const CellRow& shown = shown_[row];
  auto next = [&](int column) {
    return every_cell ? column : NextChangedColumn(cells, shown, column);
  };
  for (int column = next(0); column < kScreenColumns; column = next(column + 1)) {
    if (out.empty()) out += kHideCursor;
    AppendCell(cells[column], column, row, out);
  }
}

void FrameRenderer::AppendCell(const Cell& cell, int column, int row, std::string& out) {
  if (terminal_column_ != column || terminal_row_ != row) AppendCursorMove(column, row, out);
  if (terminal_style_ < 0) {
    AppendStyleCode(cell.attribute, out);
  } else if (terminal_style_ != cell.attribute) {
    AppendStyleChange(static_cast<std::uint8_t>(terminal_style_), cell.attribute, out);
  }
  terminal_style_ = cell.attribute;
  AppendCp437Glyph(cell.byte, out);
  // After the last column the terminal holds a pending wrap (or, when it is
  // wider, stands in a column of its own): the next cell always moves there.
  terminal_column_ = column + 1 < kScreenColumns ? column + 1 : -1;
}

void FrameRenderer::AppendCursorMove(int column, int row, std::string& out) {
  if (row == terminal_row_ && terminal_column_ >= 0) {
    // Along the row, a relative move is shorter than naming the cell.
    int distance =
        column > terminal_column_ ? column - terminal_column_ : terminal_column_ - column;
    int relative_length = 3 + (distance == 1 ? 0 : DecimalDigits(distance));
    int absolute_length = 4 + DecimalDigits(row + 1) + DecimalDigits(column + 1);
    if (relative_length < absolute_length) {
      out += "\x1b[";
      if (distance != 1) AppendDecimal(distance, out);
      out += column > terminal_column_ ? 'C' : 'D';
      terminal_column_ = column;
      return;
    }
  }
  out += "\x1b[";
  AppendDecimal(row + 1, out);
  out += ';';
  AppendDecimal(column + 1, out);
  out += 'H';
  terminal_column_ = column;
  terminal_row_ = row;
}

}  // namespace solvarra::platform
