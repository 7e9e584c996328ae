// Reading the screen model back in tests: rows as text, cells with colours.
#pragma once

#include <string>
#include <vector>

#include "console/areas.h"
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

// Row `row` (1-based, within the area) of an area, trailing blanks removed.
inline std::string AreaRow(const console::Screen& screen, const console::AreaLayout& area,
                           int row) {
  std::string text =
      RowText(screen, area.top - 1 + row).substr(area.left - 1, area.right - area.left + 1);
  return text.erase(text.find_last_not_of(' ') + 1);
}

inline std::string PromptPanelRow(const console::Screen& screen, int row) {
  return AreaRow(screen, console::kPromptPanelLayout, row);
}

inline std::string UpdatedColumnRow(const console::Screen& screen, int row) {
  return AreaRow(screen, console::kUpdatedColumnLayout, row);
}

// The attribute of the cell at 1-based screen column and row.
inline int AttributeAt(const console::Screen& screen, int column, int row) {
  return screen.CellAt(column - 1, row - 1).attribute;
}

// Attribute byte for a foreground on a background.
constexpr int Attr(int foreground, int background) { return (background << 4) | foreground; }

}  // namespace solvarra::testing
