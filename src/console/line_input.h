// Line input with editing at the cursor of the active window, and the
// run-long buffer that Ctrl-D and Ctrl-F recall from.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "console/console.h"
#include "report/typed_line.h"

namespace solvarra::console {

inline constexpr std::size_t kLineInputCapacity = report::kTypedLineCapacity;

// One buffer for the whole run. The line being typed is written over the
// previous one in place, so recall offers the previous line finished with
// Enter, and any position typed over since then holds what was typed there.
struct LineRecall {
  std::array<char, kLineInputCapacity> characters{};
  std::size_t extent = 0;  // positions that hold something to recall
};

// A line as ReadConsoleLine gives it.
struct ConsoleLine {
  std::string text;
  // A key was dropped at the 126-character limit, and the line was not
  // erased whole after it: the text is not all that was typed.
  bool cut = false;
};

// Reads a line typed at the cursor, echoed in the current attribute.
// Printable keys (32-255) append up to 126 characters, and a key beyond them
// rings the bell and is dropped; Backspace or Ctrl-S erases the last one,
// Esc or Ctrl-A all; Ctrl-D recalls one character of the previous line,
// Ctrl-F the rest of it; Enter echoes a line end and finishes. Other control
// keys and keys without a character code are ignored. Returns the whole line
// as it stands and whether keys were dropped from it.
ConsoleLine ReadConsoleLine(Console& console, LineRecall& recall);

}  // namespace solvarra::console
