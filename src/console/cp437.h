// The glyphs of the PC character set (code page 437), the one the screen's
// cell bytes are drawn in: 32-126 are ASCII, 1-31 and 127 are the small
// pictures the PC shows for control codes, 128-255 letters, box drawing and
// symbols.
#pragma once

#include <cstdint>
#include <string>

namespace solvarra::console {

// The Unicode code point that shows `byte` as the PC shows it; 0 shows as a
// blank.
char32_t Cp437CodePoint(std::uint8_t byte);

// Appends the UTF-8 glyph of a byte outside 32-126.
void AppendCp437Symbol(std::uint8_t byte, std::string& out);

// Appends the glyph of `byte` to `out`, encoded as UTF-8. Inline because
// frames are mostly ASCII, which shows as itself.
inline void AppendCp437Glyph(std::uint8_t byte, std::string& out) {
  if (byte >= ' ' && byte < 127) {
    out.push_back(static_cast<char>(byte));
  } else {
    AppendCp437Symbol(byte, out);
  }
}

}  // namespace solvarra::console
