// The notice a terminal shows while it is smaller than the screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace solvarra::console {

// The notice for a window of `columns` x `rows`, called `window` ("terminal",
// "console window"), its words in lines of at most `columns` characters (a
// word longer than that stands alone).
std::vector<std::string> SizeNoticeLines(int columns, int rows,
                                         std::string_view window = "terminal");

}  // namespace solvarra::console
