#include "console/line_input.h"

#include <gtest/gtest.h>

#include "console/scripted_terminal.h"
#include "end/run_end.h"
#include "support/screen_text.h"

namespace solvarra::console {
namespace {

using testing::RowTrimmed;

class LineInputTest : public ::testing::Test {
 protected:
  std::string Read(std::string_view keys) {
    terminal_.PushKeys(keys);
    return ReadConsoleLine(console_, recall_).text;
  }
  ScriptedTerminal terminal_;
  Console console_{terminal_};
  LineRecall recall_;
};

TEST_F(LineInputTest, EditingKeys) {
  struct Case {
    std::string keys;
    std::string line;
  };
  const Case cases[] = {
      {"abc\r", "abc"},
      {"\r", ""},
      {"\babc\b\bx\r", "ax"},  // Backspace on an empty line does nothing
      {"abc\x13\x13"
       "d\r",
       "ad"},  // Ctrl-S erases like Backspace
      {"abc\x1b"
       "de\r",
       "de"},  // Esc erases the whole line
      {"abc\x01"
       "f\r",
       "f"},  // so does Ctrl-A
      {std::string("a\x00\x48"
                   "b\r",
                   5),
       "ab"},  // a cursor key and its code are ignored
      {"a\x1a\x02\t\n"
       "b\r",
       "ab"},                // Ctrl-Z and other control keys are ignored
      {"  x  \r", "  x  "},  // blanks are kept
      {"\xe9\xff\r", "\xe9\xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.keys), c.line) << c.keys;
  }
}

TEST_F(LineInputTest, KeepsTheWholeLineAndIgnoresThe127th) {
  EXPECT_EQ(Read(std::string(90, 'x') + "\r"), std::string(90, 'x'));
  std::string typed = std::string(126, 'a') + "b\r";
  EXPECT_EQ(Read(typed), std::string(126, 'a'));
  EXPECT_EQ(recall_.extent, 126u);
}

// Every key the limit drops rings the bell, and the line says it was cut
// until it is erased whole.
TEST_F(LineInputTest, AKeyBeyondTheLimitRingsTheBellAndTheLineIsCut) {
  const std::string full(126, 'a');
  struct Case {
    const char* what;
    std::string keys;
    std::string text;
    bool cut;
    int bells;
  };
  const Case cases[] = {
      {"126 characters", full + "\r", full, false, 0},
      {"one more", full + "b\r", full, true, 1},
      {"three more", full + "bcd\r", full, true, 3},
      {"an erase after the drop", full + "b\b\r", std::string(125, 'a'), true, 1},
      {"erased whole with Esc",
       full + "b\x1b"
              "c\r",
       "c", false, 1},
      {"erased whole with Backspace", full + "b" + std::string(126, '\b') + "c\r", "c", false, 1},
      {"Ctrl-F recalls up to the limit", full + "\r\x06\r", full, false, 0},
  };
  for (const Case& c : cases) {
    ScriptedTerminal terminal;
    Console console(terminal);
    LineRecall recall;
    terminal.PushKeys(c.keys);
    ConsoleLine line = ReadConsoleLine(console, recall);
    while (terminal.KeysLeft() > 0) line = ReadConsoleLine(console, recall);
    EXPECT_EQ(line.text, c.text) << c.what;
    EXPECT_EQ(line.cut, c.cut) << c.what;
    EXPECT_EQ(console.screen().BellCount(), static_cast<unsigned>(c.bells)) << c.what;
  }
}

TEST_F(LineInputTest, EchoesAtTheCursorAndEndsTheLine) {
  console_.MoveCursor(5, 3);
  Read("name\b\bw\r");
  EXPECT_EQ(RowTrimmed(console_.screen(), 3), "    naw");
  EXPECT_EQ(console_.CursorRow(), 4);
  EXPECT_EQ(console_.CursorColumn(), 1);
}

TEST_F(LineInputTest, ErasingAcrossAWrapBlanksTheCharacterOnTheRowAbove) {
  console_.SetWindow(1, 1, 10, 5);
  Read(std::string(10, 'a') + "b\b\b\r");
  EXPECT_EQ(RowTrimmed(console_.screen(), 1), "aaaaaaaaa");
  EXPECT_EQ(RowTrimmed(console_.screen(), 2), "");
}

TEST_F(LineInputTest, CtrlDAndCtrlFRecallThePreviousLine) {
  Read("KEPC.DAT\r");
  EXPECT_EQ(Read("\x04\x04\x04\r"), "KEP");
  // The previous line is now "KEP": only three characters can be recalled.
  EXPECT_EQ(Read("\x06\r"), "KEP");
  EXPECT_EQ(Read("x\x06\r"), "xEP");
  EXPECT_EQ(Read("abcdefgh\x1b\x04\x04\r"), "ab");  // typed-over positions recall what was typed
  EXPECT_EQ(Read("\x06\r"), "ab");
}

TEST_F(LineInputTest, BeforeAnyLineOnlyTypedOverPositionsRecall) {
  EXPECT_EQ(Read("\x04\x06\r"), "");
  EXPECT_EQ(Read("\r"), "");
  EXPECT_EQ(Read("xyz\b\b\x06\r"), "xyz");
}

TEST_F(LineInputTest, ABreakWhileTypingWritesCaretCAndEndsTheRun) {
  terminal_.PushKeys("ab");
  terminal_.PushBreak();
  terminal_.PushKeys("cd\r");
  EXPECT_THROW(ReadConsoleLine(console_, recall_), end::RunEnd);
  EXPECT_EQ(RowTrimmed(console_.screen(), 1), "ab^C");
  EXPECT_EQ(console_.CursorRow(), 2);
  EXPECT_EQ(terminal_.KeysLeft(), 0u);  // pending keys are discarded
}

}  // namespace
}  // namespace solvarra::console
