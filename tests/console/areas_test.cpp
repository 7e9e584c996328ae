/*
 * Checks the screen areas against a console that draws on a scripted terminal. The fixture sets
 * the areas up before each test, so a test starts with the whole screen active and then looks at
 * the window, the cursor, the attributes and the text that a call leaves behind.
 */
#include "console/areas.h"

#include <gtest/gtest.h>

#include "console/scripted_terminal.h"
#include "support/screen_text.h"

namespace solvarra::console {
namespace {

using testing::Attr;
using testing::AttributeAt;
using testing::RowText;
using testing::RowTrimmed;

class AreasTest : public ::testing::Test {
 protected:
  // The console is built from the terminal, so terminal_ has to stay declared before console_.
  AreasTest() { SetUpAreas(console_, areas_); }
  ScriptedTerminal terminal_;
  Console console_{terminal_};
  Areas areas_;
};

TEST_F(AreasTest, SetUpLeavesTheWholeScreenActiveInCyanOnBlue) {
  EXPECT_EQ(console_.screen().Attribute(), Attr(kCyan, kBlue));
  EXPECT_EQ(console_.screen().Window().left, 0);
  EXPECT_EQ(console_.screen().Window().bottom, 24);
  EXPECT_EQ(console_.CursorColumn(), 1);
  EXPECT_EQ(console_.CursorRow(), 1);
  EXPECT_EQ(areas_.message.upper_left, (21 << 8) | 9);
  // A corner holds its row in the high byte and its column in the low byte, both counted from 0,
  // so 24 and 79 are row 25 and column 80.
  EXPECT_EQ(areas_.message.lower_right, (24 << 8) | 79);
  EXPECT_EQ(areas_.prompt_panel.attribute, Attr(kYellow, kBlue));
  EXPECT_EQ(areas_.list.attribute, Attr(kCyan, kBlue));
}

TEST_F(AreasTest, RestoringAnAreaDropsTheBlinkBit) {
  console_.SetTextColour(16 + kYellow);
  console_.MoveCursor(4, 3);
  WindowState saved;
  SaveWindowState(console_, saved);
  EXPECT_EQ(saved.attribute, 0x80 | Attr(kYellow, kBlue));
  // Switching to another area in between makes the checks below show what the second restore
  // brings back.
  RestoreWindowState(console_, areas_.prompt_panel);
  RestoreWindowState(console_, saved);
  EXPECT_EQ(console_.screen().Attribute(), Attr(kYellow, kBlue));
  EXPECT_EQ(console_.CursorColumn(), 4);
  EXPECT_EQ(console_.CursorRow(), 3);
}

TEST_F(AreasTest, TitleStandsOnRowOneInLightCyanAndLeavesTheNormalAttribute) {
  ShowTitle(console_);
  EXPECT_EQ(RowTrimmed(console_.screen(), 1),
            std::string(18, ' ') + "The Tessavane Solvarra Program V2.4");
  // The 18 blanks put the title's first letter in column 19.
  EXPECT_EQ(AttributeAt(console_.screen(), 19, 1), Attr(kLightCyan, kBlue));
  EXPECT_EQ(AttributeAt(console_.screen(), 1, 1), Attr(kCyan, kBlue));
  EXPECT_EQ(AttributeAt(console_.screen(), 80, 25), Attr(kCyan, kBlue));
  EXPECT_EQ(console_.screen().Attribute(), kNormalAttribute);
  EXPECT_EQ(console_.CursorColumn(), 1);
  EXPECT_EQ(console_.CursorRow(), 4);
}

}  // namespace
}  // namespace solvarra::console
