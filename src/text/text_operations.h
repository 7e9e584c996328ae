// Trimming, searching and cutting of texts. A blank is the space character
// (32) alone; tabs and other control characters are ordinary characters.
// Positions are 1-based; 0 means "not found".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/short_string.h"

namespace solvarra::text {

inline constexpr char kBlank = ' ';

// Removes every blank at the start of the text.
void TrimLeadingBlanks(ShortString& text);

// Removes every blank at the end of the text.
void TrimTrailingBlanks(ShortString& text);

// Position of the leftmost occurrence of `pattern` in `text`, 0 if none.
// Inline: the labels searched for mostly begin the line, and a label known
// where it is called is then compared at its known length.
inline std::size_t FindText(std::string_view pattern, std::string_view text) {
  if (text.starts_with(pattern)) return 1;
  std::size_t found = text.find(pattern);
  return found == std::string_view::npos ? 0 : found + 1;
}

// Removes the first occurrence of `pattern` (at least one character). When the
// pattern does not occur, removes the text's first length-1 characters instead.
void DeleteFirstOccurrence(std::string_view pattern, ShortString& text);

// Keeps the text through the first character of the first occurrence of
// `pattern`; the text becomes empty when the pattern does not occur.
void KeepThroughFirstOccurrence(std::string_view pattern, ShortString& text);

// The letter a to z as A to Z; every other character as it is.
inline char UpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Up to `count` characters from 1-based `start`; a start below 1 counts as 1,
// a negative count as 0, and a range past the end yields what exists of it.
std::string_view CutText(std::string_view text, int start, int count);

// A count as people read it in a message, its thousands set apart: "1,204".
std::string CountText(std::size_t count);

}  // namespace solvarra::text
