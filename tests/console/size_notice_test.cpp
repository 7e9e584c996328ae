/*
 * Checks where SizeNoticeLines breaks its sentence for a given width, with its default wording and
 * with a longer name.
 */
#include "console/size_notice.h"

#include <gtest/gtest.h>

namespace solvarra::console {
namespace {

TEST(SizeNoticeTest, TheNoticeIsWrappedAtWordsToTheTerminalsWidth) {
  // The first line has 56 characters; " 60x20." would make it 63.
  EXPECT_EQ(SizeNoticeLines(60, 20),
            (std::vector<std::string>{"solvarra needs a terminal of at least 80x25; this one is",
                                      "60x20. Enlarge it to continue, or press Ctrl-C to quit."}));
  // A word longer than the width stands alone on its line, never cut.
  std::vector<std::string> narrow = SizeNoticeLines(6, 3);
  EXPECT_EQ(narrow.front(), "solvarra");
  EXPECT_EQ(narrow[1], "needs");
  EXPECT_EQ(narrow.back(), "quit.");
  for (const std::string& line : narrow) {
    EXPECT_TRUE(line.size() <= 6 || line.find(' ') == std::string::npos) << line;
  }
  // The longer name moves the break: the first line has 59 characters, and " is" would make it 62.
  EXPECT_EQ(
      SizeNoticeLines(60, 20, "console window"),
      (std::vector<std::string>{"solvarra needs a console window of at least 80x25; this one",
                                "is 60x20. Enlarge it to continue, or press Ctrl-C to quit."}));
}

}  // namespace
}  // namespace solvarra::console
