/*
 * Checks blank trimming and the skipping of a byte order mark against tables, each row pairing an
 * input with the text that must be left.
 */
#include "text/blank_trim.h"

#include <gtest/gtest.h>

#include "text/byte_order_mark.h"

namespace solvarra::text {
namespace {

TEST(BlankTrimTest, EachSetTrimsItsOwnBlanksAndNoOther) {
  struct Case {
    std::string_view text;
    // A reference, so the set a row names must outlive the table.
    const BlankSet& blanks;
    std::string_view trimmed, front, back;
  };
  const Case cases[] = {
      {"  AO-7  ", kSpaces, "AO-7", "AO-7  ", "  AO-7"},
      {"\tAO-7 \t", kSpaces, "\tAO-7 \t", "\tAO-7 \t", "\tAO-7 \t"},
      {" \t1.5\t ", kSpacesAndTabs, "1.5", "1.5\t ", " \t1.5"},
      {"\r\n 1.5 \r\n", kSpacesAndTabs, "\r\n 1.5 \r\n", "\r\n 1.5 \r\n", "\r\n 1.5 \r\n"},
      {"\r\n\t 1.5 \n", kSpacesTabsAndLineEnds, "1.5", "1.5 \n", "\r\n\t 1.5"},
      {"A B", kSpacesAndTabs, "A B", "A B", "A B"},  // blanks inside stay
      {" \t ", kSpacesAndTabs, "", "", ""},
      {"", kSpaces, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Trim(c.text, c.blanks), c.trimmed);
    EXPECT_EQ(TrimFront(c.text, c.blanks), c.front);
    EXPECT_EQ(TrimBack(c.text, c.blanks), c.back);
  }
  // Where char is signed this byte is negative, so the lookup cannot use it unconverted as an
  // index.
  EXPECT_FALSE(kSpacesAndTabs.Has('\xA0'));  // a byte past 127 is looked up too
}

TEST(ByteOrderMarkTest, OnlyTheWholeMarkAtTheStartIsTakenOff) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\xEF\xBB\xBFISS", "ISS"},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBBISS", "\xEF\xBBISS"},
      {"ISS\xEF\xBB\xBF", "ISS\xEF\xBB\xBF"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFISS", "\xEF\xBB\xBFISS"},  // one mark, once
  };
  for (const auto& [bytes, after] : cases) {
    // The call shortens the view it is given, so it gets a copy; bytes keeps the full length, and
    // 6 against 3 in the first row means true is expected.
    std::string_view text = bytes;
    EXPECT_EQ(SkipByteOrderMark(text), bytes.size() != after.size());
    EXPECT_EQ(text, after);
  }
}

}  // namespace
}  // namespace solvarra::text
