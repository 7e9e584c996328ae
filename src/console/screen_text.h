// The screen as text, for a run without a terminal: the final screen written
// to standard output.
#pragma once

#include <string>

#include "console/screen.h"

namespace solvarra::console {

// The screen as 25 lines of text: each row's glyphs in UTF-8 without its
// trailing blanks, ended by "\n".
std::string ScreenAsText(const CellGrid& cells);

}  // namespace solvarra::console
