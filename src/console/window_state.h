// WindowState: what an area remembers of itself (its window, its cursor and
// its colours) so that a switch back to it continues where it left off.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace solvarra::console {

struct WindowState {
  std::uint16_t upper_left = 0;     // low byte 0-based column, high byte 0-based row
  std::uint16_t lower_right = 0;    // low byte 0-based column, high byte 0-based row
  std::uint16_t cursor_column = 1;  // 1-based, relative to the window
  std::uint16_t cursor_row = 1;     // 1-based, relative to the window
  std::uint8_t attribute = 0;
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

// Stores the active window's corners, the cursor and the current attribute.
void SaveWindowState(const Console& console, WindowState& state);

// Makes the stored window active with its cursor and colours. The blink bit
// of the stored attribute is not restored.
void RestoreWindowState(Console& console, const WindowState& state);

// True when the active window is the stored one with the same cursor and
// colours, so that restoring it would change nothing.
bool IsActive(const Console& console, const WindowState& state);

// Draws in `area` and comes back: the area is made active as it was left,
// `draw` writes there, the area keeps its new state for the next visit, and
// the window that was active before is active again with its cursor and
// colours. An end of the run thrown while drawing passes straight through,
// so the screen and its cursor stay as the end found them.
template <typename Draw>
void DrawIn(Console& console, WindowState& area, Draw&& draw) {
  WindowState previous;
  SaveWindowState(console, previous);
  RestoreWindowState(console, area);
  draw();
  SaveWindowState(console, area);
  RestoreWindowState(console, previous);
}

}  // namespace solvarra::console
