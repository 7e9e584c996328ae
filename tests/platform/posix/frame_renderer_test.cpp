/*
 * Checks the bytes that bring an ANSI terminal from one console screen to the next. A
 * FrameRenderer remembers the last frame together with the terminal's style and cursor, so what
 * Render returns depends on the calls before it. Most tests therefore render a blank screen,
 * change it and compare the next result byte for byte. InvalidateTerminal and Repaint are checked
 * for sending the whole frame again.
 */
#include "platform/posix/frame_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace solvarra::platform {
namespace {

using namespace console;  // the screen the frames are made from

// A frame that draws cells begins with kHide and ends with kShow; one that only moves the cursor
// or rings the bell has neither.
constexpr char kHide[] = "\x1b[?25l";
constexpr char kShow[] = "\x1b[?25h";

// The bytes of a whole repaint of a screen whose every cell is a blank in
// attribute 7, with the cursor left at the top-left.
std::string BlankRepaint() {
  std::string out = std::string(kHide) + "\x1b[0m\x1b[2J";
  for (int row = 1; row <= kScreenRows; ++row) {
    out += "\x1b[" + std::to_string(row) + ";1H";
    // The style goes out once, after the first move, because the following cells all share it. The
    // move is repeated for each row.
    if (row == 1) out += "\x1b[0;37;40m";
    out += std::string(kScreenColumns, ' ');
  }
  return out + "\x1b[1;1H" + kShow;
}

TEST(FrameRendererTest, FirstFrameClearsTheTerminalAndDrawsEveryCell) {
  Screen screen;
  FrameRenderer renderer;
  EXPECT_EQ(renderer.Render(screen), BlankRepaint());
  EXPECT_EQ(renderer.Render(screen), "") << "nothing changed, nothing sent";
}

TEST(FrameRendererTest, SendsOnlyTheChangedCells) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"one cell, style and cursor in place after it",
       [](Screen& s) {
         s.SetTextColour(kYellow);
         s.SetBackground(kBlue);
         // MoveCursor takes the column first, the terminal's code the row, so (11, 5) becomes
         // 5;11. Writing X leaves both cursors at column 12, so no closing move follows.
         s.MoveCursor(11, 5);
         s.WriteText("X");
       },
       std::string(kHide) + "\x1b[5;11H\x1b[93;44mX" + kShow},
      {"neighbours in one style: one move, one style code",
       [](Screen& s) {
         s.MoveCursor(3, 2);
         s.SetTextColour(kRed);
         s.WriteText("AB");
       },
       std::string(kHide) + "\x1b[2;3H\x1b[31mAB" + kShow},
      {"a style code names only what changes: background, blink on, blink off",
       [](Screen& s) {
         s.MoveCursor(1, 2);
         s.SetBackground(kGreen);
         s.WriteText("A");
         // Adding 16 to a text colour turns blinking on. Light grey on green is already in force,
         // so B needs only code 5; C then needs 97 for white and 25 to end the blinking.
         s.SetTextColour(kLightGrey + 16);
         s.WriteText("B");
         s.SetTextColour(kWhite);
         s.WriteText("C");
         // C leaves the cursor at column 4, and going back to column 1 of the same row is the
         // relative move 3D.
         s.MoveCursor(1, 2);
       },
       std::string(kHide) + "\x1b[2;1H\x1b[42mA\x1b[5mB\x1b[97;25mC\x1b[3D" + kShow},
      {"the terminal's style and cursor already fit: neither is sent",
       [](Screen& s) { s.WriteText("Q"); }, std::string(kHide) + "Q" + kShow},
      {"a gap between changed cells is a cursor move, along the row a relative one",
       [](Screen& s) {
         s.WriteText("A");
         // A leaves the cursor at column 2, so column 5 is 3 to the right. The next target is in
         // another row and gets an absolute move.
         s.MoveCursor(5, 1);
         s.WriteText("B");
         s.MoveCursor(70, 3);
         s.WriteText("C");
       },
       std::string(kHide) + "A\x1b[3CB\x1b[3;70HC" + kShow},
      {"a style change between neighbours",
       [](Screen& s) {
         s.MoveCursor(1, 3);
         s.WriteText("A");
         s.SetTextColour(kCyan);
         s.SetBackground(kBlue);
         s.WriteText("B");
         s.MoveCursor(1, 1);
       },
       std::string(kHide) + "\x1b[3;1HA\x1b[36;44mB\x1b[1;1H" + kShow},
      {"after the last column the next row needs a move",
       [](Screen& s) {
         // From column 1 to column 80 is 79 to the right. Y falls into column 1 of row 2, and its
         // move is sent outright instead of relying on how the terminal wraps.
         s.MoveCursor(80, 1);
         s.WriteText("XY");
       },
       std::string(kHide) + "\x1b[79CX\x1b[2;1HY" + kShow},
      {"the cursor alone moves", [](Screen& s) { s.MoveCursor(3, 7); }, "\x1b[7;3H"},
      {"new bells ring once", [](Screen& s) { s.WriteText("\a\a"); }, "\a"},
      {"CP437 glyphs in UTF-8, zero as a blank",
       [](Screen& s) {
         // The length is given because the text holds a zero byte, where a plain literal would
         // end. The zero differs from the blank cell before it, so it is sent, though it looks the
         // same.
         s.WriteText(std::string_view("\x01\x7f\xc9\xdb\x00", 5));
         s.MoveCursor(1, 1);
       },
       std::string(kHide) + "\u263A\u2302\u2554\u2588 \x1b[5D" + kShow},
  };
  for (const Case& c : cases) {
    Screen screen;
    FrameRenderer renderer;
    // Thrown away: it brings the renderer to the state the expected strings start from, attribute
    // 7 with the cursor at the top-left.
    renderer.Render(screen);
    c.change(screen);
    EXPECT_EQ(renderer.Render(screen), c.expected) << c.name;
  }
}

// Changed cells are found wherever they stand in a row, alone or in pairs
// near and far apart, and nothing else of the row is sent.
TEST(FrameRendererTest, ChangedCellsAreFoundInEveryColumn) {
  for (int first = 1; first <= kScreenColumns; ++first) {
    for (int gap : {0, 1, 3, 4, 5, 8, 40}) {
      // The gap counts the untouched cells between the two. With first 3 and gap 4 the second is
      // column 8; Y leaves the cursor at 4, and 4C reaches it.
      int second = first + gap + 1;
      Screen screen;
      FrameRenderer renderer;
      renderer.Render(screen);
      screen.MoveCursor(first, 3);
      screen.WriteText("Y");
      std::string expected = std::string(kHide) + "\x1b[3;" + std::to_string(first) + "HY";
      // Where the second column would lie beyond the row, Y is tested alone.
      if (second <= kScreenColumns) {
        screen.MoveCursor(second, 3);
        screen.WriteText("Z");
        std::string forward = gap == 1 ? "\x1b[C" : "\x1b[" + std::to_string(gap) + "C";
        expected += (gap == 0 ? "" : forward) + "Z";
      }
      // Going back to row 1 makes the closing move the same absolute one for every pair, even when
      // the last cell drawn was in column 80.
      screen.MoveCursor(1, 1);
      expected += std::string("\x1b[1;1H") + kShow;
      EXPECT_EQ(renderer.Render(screen), expected) << "columns " << first << " and " << second;
    }
  }
}

TEST(FrameRendererTest, StyleCodesMapPcColoursToAnsi) {
  struct Case {
    std::uint8_t attribute;
    const char* code;
  };
  // The low four bits are the text colour, the next three the background, the top bit blinks. The
  // PC counts blue as 1 and red as 4, ANSI the reverse. So 0x1E has text 14, bright plus 6, and 6
  // becomes 3, giving 93; background 1 becomes 4, giving 44.
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m"},    // light grey on black
      {0x1E, "\x1b[0;93;44m"},    // yellow on blue
      {0x13, "\x1b[0;36;44m"},    // cyan on blue
      {0x1B, "\x1b[0;96;44m"},    // light cyan on blue
      {0x04, "\x1b[0;31;40m"},    // red
      {0x06, "\x1b[0;33;40m"},    // brown
      {0x25, "\x1b[0;35;42m"},    // magenta on green
      {0x70, "\x1b[0;30;47m"},    // black on light grey
      {0x8F, "\x1b[0;97;40;5m"},  // blinking white
      {0x48, "\x1b[0;90;41m"},    // dark grey on red
  };
  for (const Case& c : cases) {
    // A screen of blanks in the attribute: its first frame selects it.
    std::string frame = FrameRenderer().Render(Screen(c.attribute));
    EXPECT_NE(frame.find(c.code), std::string::npos) << int{c.attribute};
  }
}

TEST(FrameRendererTest, AfterInvalidationEveryCellIsSentAgain) {
  Screen screen;
  FrameRenderer renderer;
  EXPECT_EQ(renderer.Repaint(), "") << "no frame yet";
  renderer.Render(screen);
  renderer.InvalidateTerminal();
  EXPECT_EQ(renderer.Render(screen), BlankRepaint());
  EXPECT_EQ(renderer.Repaint(), BlankRepaint());
  // The repaint has left the terminal showing the last frame, which still equals the screen.
  EXPECT_EQ(renderer.Render(screen), "");
}

TEST(FrameRendererTest, RepaintDrawsTheLastFrameNotALaterScreen) {
  Screen screen;
  FrameRenderer renderer;
  screen.WriteText("A");
  renderer.Render(screen);
  screen.WriteText("B");  // not yet rendered
  std::string repaint = renderer.Repaint();
  EXPECT_NE(repaint.find("A  "), std::string::npos);
  EXPECT_EQ(repaint.find('B'), std::string::npos);
  // The last 12 bytes are two codes of 6 each, the cursor move and kShow. Column 2 is the place
  // after A; the later screen has its cursor at column 3.
  EXPECT_EQ(repaint.substr(repaint.size() - 12), std::string("\x1b[1;2H") + kShow);
}

}  // namespace
}  // namespace solvarra::platform
