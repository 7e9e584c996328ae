/*
 * Recognises address prefixes by comparing ASCII letters without regard to case, and fits long
 * text to a width by cutting out its middle.
 */
#include "text/url_text.h"

#include "text/text_operations.h"

namespace solvarra::text {

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (UpperCase(text[i]) != UpperCase(start[i])) return false;
  }
  return true;
}

}  // namespace

bool IsHttpsUrl(std::string_view name) { return StartsWithIgnoringCase(name, "https://"); }

bool IsUrl(std::string_view name) {
  return StartsWithIgnoringCase(name, "https://") || StartsWithIgnoringCase(name, "http://");
}

std::string ShortenInMiddle(std::string_view text, std::size_t width) {
  constexpr std::string_view kEllipsis = "...";
  if (text.size() <= width) return std::string(text);
  // The dots would leave no room for text here, and the subtraction below must not wrap below
  // zero.
  if (width <= kEllipsis.size()) return std::string(text.substr(0, width));
  std::size_t kept = width - kEllipsis.size();
  std::size_t head = kept / 2;
  // An odd character goes to the tail: width 10 keeps 7, 3 in front and 4 behind.
  std::size_t tail = kept - head;
  return std::string(text.substr(0, head)) + std::string(kEllipsis) +
         std::string(text.substr(text.size() - tail));
}

}  // namespace solvarra::text
