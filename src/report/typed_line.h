// A line typed at a question, and the most characters it holds: the run
// names the limit when it refuses a name cut at it, the console's line
// input keeps to it.
#pragma once

#include <cstddef>
#include <string>

namespace solvarra::report {

inline constexpr std::size_t kTypedLineCapacity = 126;

// A line typed at a question, as the line input gives it.
struct TypedLine {
  std::string text;
  // Keys were dropped at the line input's limit: the text is not all that
  // was typed.
  bool cut = false;
};

}  // namespace solvarra::report
