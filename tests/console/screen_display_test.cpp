#include "console/screen_display.h"

#include <gtest/gtest.h>

#include "console/scripted_terminal.h"
#include "support/screen_text.h"

namespace solvarra::console {
namespace {

using testing::Attr;
using testing::AttributeAt;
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

// What the conversion shows stands in the panel, one line each: the input's
// satellites in the panel's colour, cut to 40 characters and wrapped at its
// width; the include questions by the name without its trailing blanks, in
// the prompt colour with the key echoed in the answer colour (any key but Y
// is a No); bad input in red, a bad date in the colour in use.
TEST_F(ScreenDisplayTest, TheConversionsLinesStandOneBelowTheOtherInThePanel) {
  const std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghij";  // 46 characters
  display_.ListInputSatellite(text::ShortString("FRESH 3     "));
  display_.ListInputSatellite(text::ShortString(long_name));
  terminal_.PushKeys("yN\r");
  EXPECT_TRUE(display_.AskToInclude("FRESH 3   "));
  EXPECT_FALSE(display_.AskToInclude("DECLINED"));
  EXPECT_FALSE(display_.AskToInclude("ENTER MEANS NO"));
  display_.ShowDataError("ERROR - QTH year date is  20 and is later than epoch year");
  display_.ShowInvalidData("This isn't valid NASA data - halting");
  const Screen& screen = console_.screen();
  const std::vector<std::string> rows = {
      "FRESH 3",
      long_name.substr(0, 36),
      long_name.substr(36, 4),
      "Include satellite FRESH 3? y",
      "Include satellite DECLINED? N",
      "Include satellite ENTER MEANS NO?",
      "ERROR - QTH year date is  20 and is",
      "later than epoch year",
      "This isn't valid NASA data - halting",
  };
  for (std::size_t row = 0; row < rows.size(); ++row) {
    EXPECT_EQ(testing::PromptPanelRow(screen, static_cast<int>(row) + 1), rows[row]) << row;
  }
  const int left = kPromptPanelLayout.left;
  const int top = kPromptPanelLayout.top;
  EXPECT_EQ(AttributeAt(screen, left, top), Attr(kYellow, kBlue));
  EXPECT_EQ(AttributeAt(screen, left, top + 3), Attr(kCyan, kBlue));
  EXPECT_EQ(AttributeAt(screen, left + 27, top + 3), Attr(kYellow, kBlue));  // the key
  EXPECT_EQ(AttributeAt(screen, left, top + 6), Attr(kCyan, kBlue));         // the colour in use
  EXPECT_EQ(AttributeAt(screen, left, top + 8), Attr(kRed, kBlue));
  EXPECT_EQ(display_.LastIncludeQuestion(), "Include satellite ENTER MEANS NO?");
}

// A refreshed old slot turns yellow in the list; the others keep its cyan.
TEST_F(ScreenDisplayTest, ARefreshedSlotIsMarkedInTheList) {
  for (const char* name : {"SAT1", "SAT2", "SAT3"}) display_.ListOldSatellite(name);
  display_.HighlightSlot(3, "SAT3");
  EXPECT_EQ(testing::RowTrimmed(console_.screen(), kListLayout.top + 2).substr(0, 4), "SAT3");
  EXPECT_EQ(AttributeAt(console_.screen(), 1, kListLayout.top + 2), Attr(kYellow, kBlue));
  EXPECT_EQ(AttributeAt(console_.screen(), 1, kListLayout.top + 1), Attr(kCyan, kBlue));
}

// The questions are written one below the other in the MessageArea, keys
// read unechoed and given back as pressed; after them the conversion's panel
// is active again, cleared, whatever it showed before.
TEST_F(ScreenDisplayTest, TheKeyQuestionsStandInTheMessageAreaAndThePanelIsClearedAfter) {
  display_.ShowTitle();
  RestoreWindowState(console_, areas_.prompt_panel);
  console_.WriteLine("LEFT OVER");
  terminal_.PushKeys("xy");
  display_.BeginQuestions();
  EXPECT_EQ(display_.AskKey("Question?", false), 'x');
  EXPECT_EQ(display_.AskKey("Hint ", false), 'y');
  display_.ShowAnsweredQuestion("Given?");
  display_.EndQuestions();
  const std::vector<std::string> message = {"Question?", "Hint", "Given?", ""};
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(testing::AreaRow(console_.screen(), kMessageLayout, row), message[row - 1]) << row;
  }
  EXPECT_EQ(AttributeAt(console_.screen(), kMessageLayout.left, kMessageLayout.top),
            Attr(kYellow, kBlue));
  EXPECT_EQ(testing::PromptPanelRow(console_.screen(), 1), "");
  EXPECT_EQ(console_.screen().CursorScreenColumn(), kPromptPanelLayout.left - 1);
  EXPECT_EQ(console_.screen().CursorScreenRow(), kPromptPanelLayout.top - 1);
}

}  // namespace
}  // namespace solvarra::console

namespace solvarra::console {
namespace {

// The names an update lists are kept back once the panel is full and only
// the last panel's worth is written. A display that writes every name at once
// must end with the same cells, cursor and bells, whatever comes between the
// names: long names that wrap, names with control characters, the other
// areas' drawings (a long highlighted name reaches into the panel), the
// questions and messages written in the panel: every method of the display.
TEST(ScreenDisplayHoldTest, NamesKeptBackShowTheSameScreenAsNamesWrittenAtOnce) {
  std::uint32_t seed = 99;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  auto random_name = [&](std::uint32_t longest, bool controls) {
    std::string name(next(longest + 1), 'a');
    for (char& c : name) c = "ABCDEFGH 0123-()"[next(16)];
    if (controls && !name.empty() && next(40) == 0) name[next(name.size())] = "\a\r\b\n"[next(4)];
    return name;
  };
  for (int round = 0; round < 40; ++round) {
    ScriptedTerminal terminal;
    Console held(terminal), at_once(terminal);
    Areas held_areas, at_once_areas;
    ScreenDisplay held_display(held, held_areas), at_once_display(at_once, at_once_areas);
    for (auto [console, areas] : {std::pair{&held, &held_areas}, {&at_once, &at_once_areas}}) {
      SetUpAreas(*console, *areas);
      ShowTitle(*console);
      RestoreWindowState(*console, areas->prompt_panel);
      console->ClearWindow();
    }
    // A long name in the list's last row reaches into the panel's bottom row,
    // which the first names kept back then start on.
    for (ScreenDisplay* display : {&held_display, &at_once_display}) {
      display->HighlightSlot(13, std::string(60, 'Z'));
    }
    for (int step = 0; step < 400; ++step) {
      std::uint32_t kind = next(100);
      std::uint32_t saved = seed;
      if (kind == 94) terminal.PushKeys(std::string(2, "yn"[next(2)]));  // one key each
      for (ScreenDisplay* display : {&held_display, &at_once_display}) {
        seed = saved;  // the same choices for both
        if (kind < 86) {
          display->ListInputSatellite(text::ShortString(random_name(45, true)));
          if (display == &at_once_display) display->ShowHeldNames();
        } else if (kind < 88) {
          display->HighlightSlot(1 + static_cast<int>(next(14)), random_name(50, false));
        } else if (kind < 90) {
          display->ShowFreeSlots(static_cast<int>(next(15)));
        } else if (kind < 92) {
          display->ListUpdatedSatellite(random_name(20, false));
        } else if (kind == 92) {
          display->ListCarriedSatellite(random_name(20, false));
        } else if (kind == 93) {
          display->ListOldSatellite(random_name(30, false));
        } else if (kind == 94) {
          display->AskToInclude(random_name(30, false));
        } else if (kind == 95) {
          display->ShowInvalidData("This isn't valid NASA data - halting");
        } else if (kind == 96) {
          display->ShowDataError("Error in epoch date");
        } else {
          display->ShowHeldNames();
        }
      }
      if (kind >= 90 || step == 399) {
        // As the run ends (a read that failed), the names are written to the
        // screen model alone; every other time, shown.
        if (step == 399 && round % 2 == 1) {
          held_display.ShowHeldNamesAtEnd();
        } else {
          held_display.ShowHeldNames();
        }
        ASSERT_EQ(held.screen().Cells(), at_once.screen().Cells()) << round << " " << step;
        ASSERT_EQ(held.screen().CursorScreenColumn(), at_once.screen().CursorScreenColumn());
        ASSERT_EQ(held.screen().CursorScreenRow(), at_once.screen().CursorScreenRow());
        ASSERT_EQ(held.screen().BellCount(), at_once.screen().BellCount());
      }
    }
  }
}

}  // namespace
}  // namespace solvarra::console
