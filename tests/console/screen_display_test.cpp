#include "console/screen_display.h"

#include <gtest/gtest.h>

#include "console/scripted_terminal.h"
#include "support/screen_text.h"

namespace solvarra::console {
namespace {

using testing::AttributeAt;
using testing::Attr;
using testing::RowText;
using testing::RowTrimmed;

class ScreenDisplayTest : public ::testing::Test {
 protected:
  ScreenDisplayTest() { SetUpAreas(console_, areas_); }
  ScriptedTerminal terminal_;
  Console console_{terminal_};
  Areas areas_;
  ScreenDisplay display_{console_, areas_};
};

TEST_F(ScreenDisplayTest, FreeSlotsShowsTheCountLeavesNoTraceOfALongerOneAndComesBack) {
  ShowTitle(console_);
  RestoreWindowState(console_, areas_.updated_column);
  console_.MoveCursor(3, 4);
  display_.ShowFreeSlots(14);
  EXPECT_EQ(RowText(console_.screen(), kFreeSlotsRow).substr(19, 25), "Satellites remaining = 14");
  EXPECT_EQ(AttributeAt(console_.screen(), 20, kFreeSlotsRow), Attr(kCyan, kBlue));
  EXPECT_EQ(AttributeAt(console_.screen(), 43, kFreeSlotsRow), Attr(kYellow, kBlue));
  // The UpdatedColumn is active again, with its cursor and colour.
  EXPECT_EQ(console_.screen().Window().left, kUpdatedColumnLayout.left - 1);
  EXPECT_EQ(console_.CursorColumn(), 3);
  EXPECT_EQ(console_.CursorRow(), 4);
  EXPECT_EQ(console_.screen().Attribute(), Attr(kYellow, kBlue));
  display_.ShowFreeSlots(-123);
  EXPECT_EQ(RowTrimmed(console_.screen(), kFreeSlotsRow),
            std::string(19, ' ') + "Satellites remaining = -123");
  display_.ShowFreeSlots(9);
  EXPECT_EQ(RowTrimmed(console_.screen(), kFreeSlotsRow),
            std::string(19, ' ') + "Satellites remaining = 9");
  EXPECT_EQ(AttributeAt(console_.screen(), 20, kFreeSlotsRow), Attr(kCyan, kBlue));
}

// A long name wraps within the UpdatedColumn; the next one still takes the
// next row, written over the wrapped part.
TEST_F(ScreenDisplayTest, EachListedSatelliteTakesOneRowOfTheUpdatedColumn) {
  display_.ListUpdatedSatellite("A NAME LONGER THAN SIXTEEN");
  display_.ListCarriedSatellite("SECOND");
  EXPECT_EQ(testing::UpdatedColumnRow(console_.screen(), 1), "A NAME LONGER TH");
  EXPECT_EQ(testing::UpdatedColumnRow(console_.screen(), 2), "SECONDTEEN");
  EXPECT_EQ(AttributeAt(console_.screen(), 65, 8), Attr(kYellow, kBlue));
  EXPECT_EQ(AttributeAt(console_.screen(), 65, 9), Attr(kCyan, kBlue));
}

}  // namespace
}  // namespace solvarra::console
