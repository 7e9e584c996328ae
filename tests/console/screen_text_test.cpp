/*
 * Draws a few rows on a Screen and compares ScreenAsText with the expected text, first with its
 * default line end, then with CR LF.
 */
#include "console/screen_text.h"

#include <gtest/gtest.h>

#include <string>

namespace solvarra::console {
namespace {

TEST(ScreenTextTest, EachRowWithoutTrailingBlanks) {
  Screen screen;
  screen.WriteText("Satellites remaining = 14   ");
  screen.MoveCursor(5, 3);
  screen.SetBackground(kBlue);  // coloured blanks are blanks too
  screen.WriteText("\xc9\xcd\xbb   ");
  screen.MoveCursor(79, 25);
  screen.WriteText(std::string_view("\0", 1));  // shows as a blank, trimmed as one
  std::string expected = "Satellites remaining = 14\n\n    \u2554\u2550\u2557\n";
  // Rows left blank still give a line end each, so the text holds kScreenRows of them.
  for (int row = 4; row <= kScreenRows; ++row) expected += "\n";
  EXPECT_EQ(ScreenAsText(screen.Cells()), expected);
  std::string crlf;
  for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ScreenAsText(screen.Cells(), "\r\n"), crlf);
}

}  // namespace
}  // namespace solvarra::console
