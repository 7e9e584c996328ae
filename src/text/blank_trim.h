// Trimming a text of the blanks around it, by one rule for every reader:
// each says by name which characters are its blanks.
#pragma once

#include <array>
#include <string_view>

namespace solvarra::text {

// A set of blank characters, looked up in a table rather than compared one
// by one: readers ask it of every line's ends.
class BlankSet {
 public:
  constexpr explicit BlankSet(std::string_view blanks) {
    for (char c : blanks) table_[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool Has(char c) const { return table_[static_cast<unsigned char>(c)]; }

 private:
  std::array<bool, 256> table_{};
};

// The blank sets the program's texts use.
inline constexpr BlankSet kSpaces{" "};                       // fixed columns, names
inline constexpr BlankSet kSpacesAndTabs{" \t"};              // values of the OMM encodings
inline constexpr BlankSet kSpacesTabsAndLineEnds{" \t\r\n"};  // markup's indentation

// The text without the characters of `blanks` at its start.
constexpr std::string_view TrimFront(std::string_view text, const BlankSet& blanks) {
  while (!text.empty() && blanks.Has(text.front())) text.remove_prefix(1);
  return text;
}

// The text without the characters of `blanks` at its end.
constexpr std::string_view TrimBack(std::string_view text, const BlankSet& blanks) {
  while (!text.empty() && blanks.Has(text.back())) text.remove_suffix(1);
  return text;
}

// The text without the characters of `blanks` at either end.
constexpr std::string_view Trim(std::string_view text, const BlankSet& blanks) {
  return TrimBack(TrimFront(text, blanks), blanks);
}

}  // namespace solvarra::text
