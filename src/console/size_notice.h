// The notice a terminal shows while it is smaller than the screen.
#pragma once

#include <string>
#include <vector>

namespace solvarra::console {

// The notice for a terminal of `columns` x `rows`, its words in lines of at
// most `columns` characters (a word longer than that stands alone).
std::vector<std::string> SizeNoticeLines(int columns, int rows);

}  // namespace solvarra::console
