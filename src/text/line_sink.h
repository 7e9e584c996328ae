// Where the lines of a file being made go, whoever holds them until they are
// stored: the layers that make the lines need not know the file.
#pragma once

#include <string_view>

namespace solvarra::text {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Takes one line; its CR LF is the sink's affair.
  virtual void WriteLine(std::string_view text) = 0;
};

}  // namespace solvarra::text
