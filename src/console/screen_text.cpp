/*
 * Scans each row back from its right edge, then appends the glyphs that remain.
 */
#include "console/screen_text.h"

#include "console/cp437.h"

namespace solvarra::console {

namespace {

// Only the byte counts, so coloured blanks are cut too.
bool IsTrailingBlank(std::uint8_t byte) { return byte == ' ' || byte == 0; }

}  // namespace

std::string ScreenAsText(const CellGrid& cells, std::string_view line_end) {
  std::string text;
  for (const auto& row : cells) {
    // A blank row drops to 0 and still gets its line end.
    int length = kScreenColumns;
    while (length > 0 && IsTrailingBlank(row[length - 1].byte)) --length;
    for (int column = 0; column < length; ++column) AppendCp437Glyph(row[column].byte, text);
    text += line_end;
  }
  return text;
}

}  // namespace solvarra::console
