// The screen as text, for a run without a terminal: the final screen written
// to standard output.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"

namespace solvarra::console {

// The screen as 25 lines of text: each row's glyphs in UTF-8 without its
// trailing blanks, ended by `line_end` (CR LF where the system's text files
// end their lines so).
std::string ScreenAsText(const CellGrid& cells, std::string_view line_end = "\n");

}  // namespace solvarra::console
