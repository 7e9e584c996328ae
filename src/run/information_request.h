// `solvarra --help` and `solvarra --version`: asked for alone on the command
// line, they print their text and end without opening a terminal. With any
// other words beside them they are file names like every other word.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace solvarra::run {

// The text to print when the words ask only for help (-h, --help) or for the
// version (--version); nothing otherwise.
std::optional<std::string> InformationRequested(const std::vector<std::string>& words);

}  // namespace solvarra::run
