#include "end/error_line.h"

#include <gtest/gtest.h>

#include <string>

namespace solvarra::end {
namespace {

TEST(ErrorLineTest, ControlBytesAreShownInCaretFormAndNothingElseChanges) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"Include satellite \x1b[31mRED?", "Include satellite ^[[31mRED?"},
      {"open /x\x1b]0;title\a", "open /x^[]0;title^G"},
      {"AB\r\nCD\nEF", "AB^M^JCD^JEF"},
      {std::string("NUL\0here", 8), "NUL^@here"},
      {"tab\there\x7f", "tab^Ihere^?"},
      {"\x1f", "^_"},
      // Bytes above 0x7F are the C1 form's to judge.
      {"Tr\xc3\xa9sor \xc5\x81", "Tr\xc3\xa9sor \xc5\x81"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaretForm(c.text), c.shown);
  }
}

TEST(ErrorLineTest, AC1ControlIsShownWhereTheBytesGoOutAsTheyAre) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      // UTF-8 letters stay as they are; a C1 control in UTF-8 is shown.
      {"Tr\xc3\xa9sor \xc5\x81", "Tr\xc3\xa9sor \xc5\x81"},
      {"CSI \xc2\x9b"
       "31m",
       "CSI M-^[31m"},
      {"NEL \xc2\x85 NBSP \xc2\xa0", "NEL M-^E NBSP \xc2\xa0"},
      {"lone lead \xc2", "lone lead \xc2"},
      // One standing alone, outside any character.
      {"CSI \x9b"
       "31m",
       "CSI M-^[31m"},
      {"a lone \x85 and \x80", "a lone M-^E and M-^@"},
      // UTF-8 characters whose bytes lie in that range stay whole.
      {"\xc3\x9f \xe2\x80\x9c \xf0\x9f\x9b\xb0", "\xc3\x9f \xe2\x80\x9c \xf0\x9f\x9b\xb0"},
      // A character cut short leaves its bytes to be judged one by one.
      {"\xe2\x80", "\xe2M-^@"},
      {"Latin-1 \xe9t\xe9 \xa0", "Latin-1 \xe9t\xe9 \xa0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(C1InCaretForm(c.text), c.shown);
  }
}

}  // namespace
}  // namespace solvarra::end
