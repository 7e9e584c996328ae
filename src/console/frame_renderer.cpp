/*
 * Turns screen cells into the terminal text that brings the display up to date. Draw compares the
 * new cells with its copy of the last frame, and AppendCell adds a cursor move or style code only
 * where the tracked terminal state differs. That tracking holds only if the returned strings reach
 * the terminal whole and in order.
 */
#include "console/frame_renderer.h"

#include <array>

#include "console/cp437.h"

namespace solvarra::console {

namespace {

// The PC numbers its colours blue=1, red=4; ANSI numbers them red=1, blue=4.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kIntensityBit = 0x08;

bool IsTrailingBlank(std::uint8_t byte) { return byte == ' ' || byte == 0; }

}  // namespace

// For example 0x1E, yellow on blue: colour 6 maps to 3 and intensity makes it 93, background 1
// maps to 4 and gives 44. The leading 0 resets a blink left by the previous style.
std::string StyleCode(std::uint8_t attribute) {
  int foreground = kAnsiColour[attribute & 0x07];
  int background = kAnsiColour[(attribute >> 4) & 0x07];
  std::string code = "\x1b[0;";
  code += std::to_string((attribute & kIntensityBit) ? 90 + foreground : 30 + foreground);
  code += ';';
  code += std::to_string(40 + background);
  if (attribute & kBlinkBit) code += ";5";
  code += 'm';
  return code;
}

std::string FrameRenderer::Render(const Screen& screen) {
  // Bells written between two frames are heard as one.
  bool bell = screen.BellCount() > bells_heard_;
  bells_heard_ = screen.BellCount();
  return Draw(screen.Cells(), screen.CursorScreenColumn(), screen.CursorScreenRow(), bell);
}

std::string FrameRenderer::Repaint() {
  if (!has_frame_) return {};
  InvalidateTerminal();
  // The cells passed are shown_ itself, so a comparison would find no change: the redraw depends
  // on the terminal counting as unknown.
  return Draw(shown_, cursor_column_, cursor_row_, false);
}

std::string FrameRenderer::Draw(const CellGrid& cells, int cursor_column, int cursor_row,
                                bool bell) {
  std::string out;
  bool repaint_all = !terminal_known_;
  if (repaint_all) {
    out += kHideCursor;
    out += kClearTerminal;
    // No cell has position or attribute -1, so the first one drawn gets both a cursor move and a
    // style code.
    terminal_column_ = terminal_row_ = terminal_style_ = -1;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell& cell = cells[row][column];
      if (!repaint_all && cell == shown_[row][column]) continue;
      if (out.empty()) out += kHideCursor;
      AppendCell(cell, column, row, out);
    }
  }
  // Taken before the bell and cursor move are added: those alone hid no cursor, so none needs
  // showing again.
  bool drew = !out.empty();
  shown_ = cells;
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

void FrameRenderer::AppendCell(const Cell& cell, int column, int row, std::string& out) {
  if (terminal_column_ != column || terminal_row_ != row) AppendCursorMove(column, row, out);
  if (terminal_style_ != cell.attribute) {
    out += StyleCode(cell.attribute);
    terminal_style_ = cell.attribute;
  }
  AppendCp437Glyph(cell.byte, out);
  // After the last column the terminal holds a pending wrap (or, when it is
  // wider, stands in a column of its own): the next cell always moves there.
  terminal_column_ = column + 1 < kScreenColumns ? column + 1 : -1;
}

void FrameRenderer::AppendCursorMove(int column, int row, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
  terminal_column_ = column;
  terminal_row_ = row;
}

// Row ends are trimmed by character alone, so coloured blanks there are dropped too.
std::string ScreenAsText(const CellGrid& cells) {
  std::string text;
  for (const auto& row : cells) {
    int length = kScreenColumns;
    while (length > 0 && IsTrailingBlank(row[length - 1].byte)) --length;
    for (int column = 0; column < length; ++column) AppendCp437Glyph(row[column].byte, text);
    text += '\n';
  }
  return text;
}

}  // namespace solvarra::console
