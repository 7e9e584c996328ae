/*
 * Drives the Screen model directly, with no terminal behind it, and reads back its cells,
 * attributes, cursor and bell count. SetWindow, MoveCursor, CursorColumn and CursorRow count from
 * 1, as do the positions given to AttributeAt and RowTrimmed, while Window, CursorScreenColumn and
 * CursorScreenRow count from 0, so many expected values are one less than the arguments that led
 * to them. The tests with fixed inputs settle single rules for windows, colours, wrapping and
 * control characters. The last test feeds two screens the same random operations and compares
 * them, to show that the moment at which scrolls are carried out can't be seen in the cells.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include "support/screen_text.h"

namespace solvarra::console {
namespace {

using testing::Attr;
using testing::AttributeAt;
using testing::RowTrimmed;

TEST(ScreenTest, StartsBlankInTheNormalAttributeWithTheWholeScreenActive) {
  Screen screen;
  EXPECT_EQ(screen.Attribute(), kNormalAttribute);
  EXPECT_EQ(AttributeAt(screen, 80, 25), kNormalAttribute);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.Window().right, 79);
  EXPECT_EQ(screen.Window().bottom, 24);
}

TEST(ScreenTest, SetWindowIgnoresRectanglesOutsideTheScreen) {
  struct Case {
    int left, top, right, bottom;
    bool taken;
  };
  // Each refused rectangle breaks one limit: an edge at 0, an edge past 80 or 25, or a right or
  // bottom edge before its opposite. A window of a single cell, 80,25 to 80,25, is still valid.
  const Case cases[] = {
      {25, 8, 60, 20, true}, {1, 1, 80, 25, true},   {80, 25, 80, 25, true},
      {0, 1, 80, 25, false}, {1, 0, 80, 25, false},  {1, 1, 81, 25, false},
      {1, 1, 80, 26, false}, {30, 1, 29, 25, false}, {1, 10, 80, 9, false},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.SetWindow(10, 22, 80, 25);
    // The cursor leaves the home position so that the two outcomes differ: an accepted window
    // homes it, a refused one must leave it at 3,2.
    screen.MoveCursor(3, 2);
    screen.SetWindow(c.left, c.top, c.right, c.bottom);
    if (c.taken) {
      EXPECT_EQ(screen.Window().left, c.left - 1);
      EXPECT_EQ(screen.CursorScreenColumn(), c.left - 1);
      EXPECT_EQ(screen.CursorScreenRow(), c.top - 1);
    } else {
      EXPECT_EQ(screen.Window().left, 9) << c.left << "," << c.top << "," << c.right;
      EXPECT_EQ(screen.CursorColumn(), 3);
      EXPECT_EQ(screen.CursorRow(), 2);
    }
  }
}

TEST(ScreenTest, MoveCursorIsRelativeToTheWindowAndIgnoredOutsideIt) {
  Screen screen;
  screen.SetWindow(25, 8, 60, 20);
  // Columns 25 to 60 and rows 8 to 20 make 36 by 13 cells, so 36,13 is the last cell, at 59,19
  // counted from 0.
  screen.MoveCursor(36, 13);
  EXPECT_EQ(screen.CursorScreenColumn(), 59);
  EXPECT_EQ(screen.CursorScreenRow(), 19);
  // Each pair has just one coordinate out of range, and the valid one must not be taken either:
  // 37,1 leaves the row at 13.
  for (auto [column, row] : {std::pair{37, 1}, {1, 14}, {0, 1}, {1, 0}}) {
    screen.MoveCursor(column, row);
    EXPECT_EQ(screen.CursorColumn(), 36);
    EXPECT_EQ(screen.CursorRow(), 13);
  }
}

TEST(ScreenTest, ColourOperationsFollowTheAttributeRules) {
  Screen screen;
  screen.SetBackground(kBlue);
  screen.SetTextColour(kCyan);
  EXPECT_EQ(screen.Attribute(), Attr(kCyan, kBlue));
  screen.HighVideo();
  EXPECT_EQ(screen.Attribute(), Attr(kLightCyan, kBlue));
  screen.SetTextColour(kWhite);
  screen.HighVideo();
  EXPECT_EQ(screen.Attribute(), Attr(kWhite, kBlue));
  screen.SetTextColour(16 + kRed);  // above 15: blink and colour AND 15
  EXPECT_EQ(screen.Attribute(), 0x80 | Attr(kRed, kBlue));
  // 9 AND 7 is 1, which is blue again, so the whole attribute stays as it was.
  screen.SetBackground(9);  // AND 7; foreground and blink stay
  EXPECT_EQ(screen.Attribute(), 0x80 | Attr(kRed, kBlue));
  // A colour of 15 or less also clears the blink bit that the earlier call set.
  screen.SetTextColour(kYellow);
  EXPECT_EQ(screen.Attribute(), Attr(kYellow, kBlue));
  screen.NormalVideo();
  EXPECT_EQ(screen.Attribute(), kNormalAttribute);
}

TEST(ScreenTest, TextWrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  Screen screen;
  screen.WriteText("outside");
  screen.SetWindow(25, 8, 30, 9);
  screen.SetBackground(kBlue);
  screen.WriteText("abcdefghij");
  EXPECT_EQ(RowTrimmed(screen, 8), std::string(24, ' ') + "abcdef");
  EXPECT_EQ(RowTrimmed(screen, 9), std::string(24, ' ') + "ghij");
  screen.WriteText("kl");  // fills row 9 and scrolls right away
  EXPECT_EQ(RowTrimmed(screen, 8), std::string(24, ' ') + "ghijkl");
  EXPECT_EQ(RowTrimmed(screen, 9), "");
  // The row that a scroll uncovers is filled with the current attribute, not the normal one.
  EXPECT_EQ(AttributeAt(screen, 25, 9), Attr(kLightGrey, kBlue));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(RowTrimmed(screen, 1), "outside");
  EXPECT_EQ(AttributeAt(screen, 31, 8), kNormalAttribute);
}

TEST(ScreenTest, OneWriteWrapsAndScrollsRepeatedlyAndActsOnItsControlsInOrder) {
  Screen screen;
  screen.SetWindow(25, 8, 30, 9);
  // The twelfth letter fills the window and scrolls it, leaving "ghijkl" above "mno". The carriage
  // return lets Z replace m, then the backspace steps back without erasing, so Y replaces Z.
  screen.WriteText("abcdefghijklmno\rZ\bY");
  EXPECT_EQ(RowTrimmed(screen, 8), std::string(24, ' ') + "ghijkl");
  EXPECT_EQ(RowTrimmed(screen, 9), std::string(24, ' ') + "Yno");
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_EQ(screen.CursorRow(), 2);
}

TEST(ScreenTest, ControlCharactersMoveTheCursorInsteadOfPrinting) {
  Screen screen;
  screen.SetWindow(10, 22, 80, 25);
  screen.WriteText("abc\rX");
  EXPECT_EQ(RowTrimmed(screen, 22), std::string(9, ' ') + "Xbc");
  screen.WriteText("\nY");  // line feed keeps the column
  EXPECT_EQ(RowTrimmed(screen, 23), std::string(10, ' ') + "Y");
  screen.WriteText("\b\b\b\bZ");  // never past the left edge
  EXPECT_EQ(RowTrimmed(screen, 23), std::string(9, ' ') + "ZY");
  screen.WriteText("\a");
  EXPECT_EQ(screen.BellCount(), 1u);
  EXPECT_EQ(screen.CursorColumn(), 2);
}

TEST(ScreenTest, LineBreakAtTheBottomScrollsTheWindowInTheCurrentAttribute) {
  Screen screen;
  screen.SetWindow(10, 22, 80, 25);
  // The window has four rows, so only the fourth line break scrolls, and "one" is lost.
  for (const char* line : {"one", "two", "three", "four"}) {
    screen.WriteText(line);
    screen.WriteLineBreak();
  }
  EXPECT_EQ(RowTrimmed(screen, 22), std::string(9, ' ') + "two");
  EXPECT_EQ(RowTrimmed(screen, 24), std::string(9, ' ') + "four");
  EXPECT_EQ(RowTrimmed(screen, 25), "");
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenTest, ClearWindowFillsOnlyTheWindowAndHomesTheCursor) {
  Screen screen;
  screen.SetWindow(65, 8, 80, 25);
  screen.SetBackground(kBlue);
  screen.SetTextColour(kYellow);
  screen.MoveCursor(5, 5);
  screen.ClearWindow();
  EXPECT_EQ(AttributeAt(screen, 65, 8), Attr(kYellow, kBlue));
  EXPECT_EQ(AttributeAt(screen, 80, 25), Attr(kYellow, kBlue));
  EXPECT_EQ(AttributeAt(screen, 64, 8), kNormalAttribute);
  EXPECT_EQ(AttributeAt(screen, 65, 7), kNormalAttribute);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
}

}  // namespace
}  // namespace solvarra::console

namespace solvarra::console {
namespace {

// Scrolls are put off until the cells are read. A screen read after every
// character and operation (so that every scroll is done at once) and a screen
// read only now and then must show the same cells after any sequence of
// operations: random windows (the run's areas among them), cursor moves,
// texts with line ends that wrap and scroll, line breaks, clears, colours.
TEST(ScreenTest, ScrollsPutOffShowTheSameCellsAsScrollsDoneAtOnce) {
  // These rectangles count from 0, hence the + 1 on each edge when they are passed to SetWindow.
  // In the single cell 5,3 every printed character scrolls.
  const WindowRect windows[] = {{24, 7, 59, 19}, {64, 7, 79, 24}, {9, 21, 79, 24},
                                {0, 0, 79, 24},  {0, 7, 79, 24},  {5, 3, 5, 3},
                                {2, 10, 40, 10}, {0, 24, 79, 24}, {70, 0, 79, 1}};
  // A fixed seed makes a failure repeatable; the round and step in the message lead back to it.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  for (int round = 0; round < 200; ++round) {
    Screen each_step;
    Screen now_and_then;
    for (int step = 0; step < 300; ++step) {
      std::uint32_t kind = next(20);
      auto apply = [&](Screen& screen) {
        if (kind == 0) {
          const WindowRect& w = windows[next(std::size(windows))];
          screen.SetWindow(w.left + 1, w.top + 1, w.right + 1, w.bottom + 1);
        } else if (kind == 1) {
          // The position may lie outside a small window, so ignored moves are covered too.
          screen.MoveCursor(1 + static_cast<int>(next(40)), 1 + static_cast<int>(next(14)));
        } else if (kind == 2) {
          screen.ClearWindow();
        } else if (kind == 3) {
          screen.SetTextColour(static_cast<int>(next(16)));
        } else if (kind == 4) {
          screen.BlankCursorCell();
        } else if (kind < 8) {
          screen.WriteLineBreak();
        } else {
          std::string text(next(90), 'a');
          for (char& c : text) c = "ABCxyz 0123\r\n\b"[next(14)];
          if (&screen == &now_and_then) return screen.WriteText(text);
          for (char c : text) {
            screen.WriteText(std::string_view(&c, 1));
            // Called for its effect alone: reading the cells carries out a scroll that was put
            // off.
            screen.Cells();
          }
        }
      };
      // The operation draws its own random numbers, so the seed is put back before the second
      // screen's turn; otherwise the two would get different windows or texts.
      std::uint32_t saved = seed;
      apply(each_step);
      seed = saved;  // the same random choices for the second screen
      apply(now_and_then);
      each_step.Cells();
      // Comparing reads the cells and so ends the putting off. It is done at about one step in 50,
      // to let scrolls pile up in between, and at the last step of each round.
      if (next(50) == 0 || step == 299) {
        ASSERT_EQ(now_and_then.Cells(), each_step.Cells()) << "round " << round << " step " << step;
        ASSERT_EQ(now_and_then.CursorScreenColumn(), each_step.CursorScreenColumn());
        ASSERT_EQ(now_and_then.CursorScreenRow(), each_step.CursorScreenRow());
      }
    }
  }
}

}  // namespace
}  // namespace solvarra::console
