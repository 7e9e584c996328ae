// Reading the screen model back in tests: rows as text, cells with colours.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"

namespace solvarra::testing {

// Row `row` (1-based) of the screen as 80 characters.
inline std::string RowText(const console::Screen& screen, int row) {
  std::string text;
  for (int column = 0; column < console::kScreenColumns; ++column) {
    text += static_cast<char>(screen.CellAt(column, row - 1).byte);
  }
  return text;
}

// Row `row` (1-based) without its trailing blanks.
inline std::string RowTrimmed(const console::Screen& screen, int row) {
  std::string text = RowText(screen, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The whole screen as 25 rows without trailing blanks.
inline std::vector<std::string> ScreenRows(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= console::kScreenRows; ++row) rows.push_back(RowTrimmed(screen, row));
  return rows;
}

// Row `row` of the PromptPanel (screen columns 25 to 60, rows 8 to 20),
// trailing blanks removed.
inline std::string PromptPanelRow(const console::Screen& screen, int row) {
  std::string text = RowText(screen, 7 + row).substr(24, 36);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// Row `row` of the UpdatedColumn (screen columns 65 to 80, rows 8 to 25),
// trailing blanks removed.
inline std::string UpdatedColumnRow(const console::Screen& screen, int row) {
  std::string text = RowText(screen, 7 + row).substr(64);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// The attribute of the cell at 1-based screen column and row.
inline int AttributeAt(const console::Screen& screen, int column, int row) {
  return screen.CellAt(column - 1, row - 1).attribute;
}

// Attribute byte for a foreground on a background.
constexpr int Attr(int foreground, int background) { return (background << 4) | foreground; }

}  // namespace solvarra::testing
