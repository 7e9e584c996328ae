/*
 * Packs the console's window, cursor and colours into a WindowState and applies them again;
 * IsActive takes a fresh save and compares all fields, which tells a caller whether a restore can
 * be skipped.
 */
#include "console/window_state.h"

namespace solvarra::console {

namespace {
// Both values must fit in a byte, or the column would spill into the row: column 79, row 24 gives
// 0x184F.
std::uint16_t PackCorner(int column, int row) {
  return static_cast<std::uint16_t>((row << 8) | column);
}
int CornerColumn(std::uint16_t corner) { return corner & 0xFF; }
int CornerRow(std::uint16_t corner) { return corner >> 8; }
}  // namespace

void SaveWindowState(const Console& console, WindowState& state) {
  const Screen& screen = console.screen();
  const WindowRect& window = screen.Window();
  state.upper_left = PackCorner(window.left, window.top);
  state.lower_right = PackCorner(window.right, window.bottom);
  state.cursor_column = static_cast<std::uint16_t>(screen.CursorColumn());
  state.cursor_row = static_cast<std::uint16_t>(screen.CursorRow());
  state.attribute = screen.Attribute();
}

bool IsActive(const Console& console, const WindowState& state) {
  WindowState active;
  SaveWindowState(console, active);
  return active == state && (state.attribute & 0x80) == 0;  // a restore drops the blink bit
}

void RestoreWindowState(Console& console, const WindowState& state) {
  // The window comes first because the cursor position is relative to it.
  console.SetWindow(CornerColumn(state.upper_left) + 1, CornerRow(state.upper_left) + 1,
                    CornerColumn(state.lower_right) + 1, CornerRow(state.lower_right) + 1);
  console.MoveCursor(state.cursor_column, state.cursor_row);
  // Attribute 0x1E gives text colour 14 and background 1.
  console.SetTextColour(state.attribute & 0x0F);
  console.SetBackground((state.attribute >> 4) & 0x07);
}

}  // namespace solvarra::console
