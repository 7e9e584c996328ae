/*
 * Edits a ShortString in place by turning FindText's 1-based positions into offsets and lengths,
 * and makes cut-out views and grouped counts.
 */
#include "text/text_operations.h"

#include "text/blank_trim.h"

namespace solvarra::text {

void TrimLeadingBlanks(ShortString& text) {
  text.Erase(0, text.size() - TrimFront(text.view(), kSpaces).size());
}

void TrimTrailingBlanks(ShortString& text) { text.Truncate(TrimBack(text.view(), kSpaces).size()); }

void DeleteFirstOccurrence(std::string_view pattern, ShortString& text) {
  std::size_t position = FindText(pattern, text);
  if (position > 0) {
    text.Erase(position - 1, pattern.size());
  } else if (!pattern.empty()) {
    text.Erase(0, pattern.size() - 1);
  }
}

void KeepThroughFirstOccurrence(std::string_view pattern, ShortString& text) {
  // The 1-based position doubles as the length to keep: "," in "AB,C" is at 3, which leaves "AB,".
  text.Truncate(FindText(pattern, text));
}

std::string_view CutText(std::string_view text, int start, int count) {
  if (start < 1) start = 1;
  if (count < 0) count = 0;
  std::size_t from = static_cast<std::size_t>(start - 1);
  // Past the end, substr would throw std::out_of_range.
  if (from >= text.size()) return {};
  return text.substr(from, static_cast<std::size_t>(count));
}

std::string CountText(std::size_t count) {
  std::string digits = std::to_string(count);
  // Working from the right keeps the places still to come unshifted: 1234567 becomes 1234,567,
  // then 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace solvarra::text
