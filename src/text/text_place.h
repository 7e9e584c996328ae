// Where a thing stands in an input, kept as numbers and written as text
// ("line 40", "object 3") only when a message about it is said: a reader
// notes the place of every message it hands on, and nearly all of them are
// never spoken of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace solvarra::text {

struct TextPlace {
  std::uint64_t line = 0;  // 1-based; 0: no place noted
  // For a thing on the first line of a document written as one line (a
  // source's compact answer): its count, and the noun that names it. Without
  // a noun the line names the place.
  std::uint64_t count = 0;
  std::string_view noun;

  static TextPlace OfLine(std::uint64_t line) { return {line, 0, {}}; }

  bool Noted() const { return line != 0 || count != 0; }
  // "line N", or "NOUN COUNT" on the first line; empty when none was noted.
  std::string Text() const {
    if (!Noted()) return {};
    if (line > 1 || noun.empty()) return "line " + std::to_string(line);
    return std::string(noun) + " " + std::to_string(count);
  }
};

}  // namespace solvarra::text
