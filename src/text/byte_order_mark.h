// The UTF-8 byte-order mark that editors on Windows write before a text: an
// input may begin with it, and every reader passes over it the same way.
#pragma once

#include <string_view>

namespace solvarra::text {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Takes the mark off the start of `text`; whether it was there.
constexpr bool SkipByteOrderMark(std::string_view& text) {
  if (!text.starts_with(kUtf8ByteOrderMark)) return false;
  text.remove_prefix(kUtf8ByteOrderMark.size());
  return true;
}

}  // namespace solvarra::text
