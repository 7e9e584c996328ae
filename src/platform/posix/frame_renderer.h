// Turns finished 80x25 frames of the screen model into the bytes that bring
// an ANSI terminal from the frame it shows to the next one. The frame fills
// the terminal's top-left 80x25 cells; the renderer does no I/O and writes
// only what changed: changed cells, style codes where the style changes (only
// the parts that change, once the terminal's style is known) and cursor moves
// where the next changed cell is not where the cursor stands (along a row by
// a relative move when that is shorter).
#pragma once

#include <cstdint>
#include <string>

#include "console/screen.h"

namespace solvarra::platform {

// The console's names this adapter works with.
using console::Cell;
using console::CellGrid;
using console::CellRow;
using console::kScreenColumns;
using console::kScreenRows;
using console::Screen;

inline constexpr char kHideCursor[] = "\x1b[?25l";
inline constexpr char kShowCursor[] = "\x1b[?25h";
// Default colours, then the whole terminal cleared in them.
inline constexpr char kClearTerminal[] = "\x1b[0m\x1b[2J";

// Cells are drawn in their attribute's SGR code: PC colour c is ANSI colour
// [0,4,2,6,1,5,3,7][c]; foreground 0-7 is 30+i and 8-15 is 90+i, background
// 40+i, blink 5; each code starts with a reset so no earlier style lingers.
class FrameRenderer {
 public:
  // The bytes that turn the last frame rendered into `screen`'s: the changed
  // cells with the cursor hidden while drawing, a bell for new bells, then
  // the cursor moved to the screen's cursor and shown. The first frame, and
  // the first after InvalidateTerminal, clears the terminal and draws every
  // cell. Empty when nothing changed.
  std::string Render(const Screen& screen);

  // Every cell of the last frame rendered, drawn anew after the terminal was
  // cleared; empty before the first frame.
  std::string Repaint();

  // The terminal no longer shows the last frame (it was cleared, resized or
  // overwritten): the next Render draws every cell.
  void InvalidateTerminal() { terminal_known_ = false; }

 private:
  // Draws `cells` over what the terminal shows (everything when it is not
  // known), sounds a bell if asked, and leaves the cursor shown at the cell.
  std::string Draw(const CellGrid& cells, int cursor_column, int cursor_row, bool bell);
  // Draws the row's cells that differ from the last frame's, or all of them.
  void DrawRow(const CellRow& cells, int row, bool every_cell, std::string& out);
  void AppendCell(const Cell& cell, int column, int row, std::string& out);
  void AppendCursorMove(int column, int row, std::string& out);

  CellGrid shown_{};       // the last frame drawn; the terminal shows it while terminal_known_
  int cursor_column_ = 0;  // the last frame's cursor, 0-based screen cell
  int cursor_row_ = 0;
  bool has_frame_ = false;
  bool terminal_known_ = false;
  // Where the terminal's own cursor stands and the attribute it writes in;
  // -1 when not known (after a clear, or past the right edge).
  int terminal_column_ = -1;
  int terminal_row_ = -1;
  int terminal_style_ = -1;
  unsigned bells_heard_ = 0;  // the screen's bell count at the last frame
};

}  // namespace solvarra::platform
