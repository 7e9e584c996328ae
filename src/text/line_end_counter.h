// The line rule for a reader that counts the lines it passes itself: a CR,
// a LF and a CR LF each end one line, a CR LF that a chunk's end splits too.
// Every reader's "line N" is counted by it, or by the line reading of
// TextReader that follows the same rule.
#pragma once

#include <cstdint>

namespace solvarra::text {

class LineEndCounter {
 public:
  // Starts after `lines_before` lines, those the input has read already.
  explicit LineEndCounter(std::uint64_t lines_before = 0) : ends_(lines_before) {}

  // Counts the byte `c`: a CR, or a LF that no CR came right before, ends a
  // line.
  void Take(char c) {
    if (c == '\r' || (c == '\n' && !after_carriage_return_)) ++ends_;
    after_carriage_return_ = c == '\r';
  }
  // A byte other than a line end came, not counted: a LF after it ends a line.
  void Interrupt() { after_carriage_return_ = false; }
  // A line end that the caller found and paired itself (a CR LF as one).
  void CountEnd() { ++ends_; }

  // The number of the line that the next byte stands on.
  std::uint64_t Line() const { return ends_ + 1; }

 private:
  std::uint64_t ends_;
  bool after_carriage_return_ = false;
};

}  // namespace solvarra::text
