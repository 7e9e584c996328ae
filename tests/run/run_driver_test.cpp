/*
 * Drives whole runs through a terminal with scripted keys and files held in memory, then checks
 * how the run ended, the answers stored in its state and the text, colours and cursor left on the
 * screen. The fixture queues the key for the first prompt, each test adds the keys, break or
 * signal that follow, and RunSession consumes them in that order. What stays unread tells where a
 * run stopped. The last test replays an update of the example files and compares the complete
 * screen.
 */
#include "run/run_driver.h"

#include <gtest/gtest.h>

#include "console/scripted_terminal.h"
#include "support/memory_session.h"
#include "support/screen_text.h"

namespace solvarra::run {
namespace {

using end::EndKind;
using end::RunEnd;

using console::kBlue;
using console::kCyan;
using console::kLightCyan;
using console::kYellow;
using testing::Attr;
using testing::AttributeAt;
using testing::RowTrimmed;

// The run's questions, reached with every file named on the command line.
class RunDriverTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the files and the first key are in place before
  // a test calls RunSession.
  RunDriverTest() {
    testing::PutUsualFiles(file_system_);
    terminal_.PushKeys("\r");  // the QTH prompt takes its default
  }
  // The keys go behind the carriage return already queued, so the first of them answers the mode
  // question. Tests that need a break, a signal or a zero key push those themselves and call
  // RunSession directly.
  RunEnd Run(std::string_view keys) {
    terminal_.PushKeys(keys);
    return RunSession(config_, state_);
  }
  const console::Screen& screen() const { return view_.console.screen(); }
  std::string Message(int row) const {
    return testing::AreaRow(screen(), console::kMessageLayout, row);
  }

  // Members are built in declaration order: the terminal must stand before the view, and both the
  // view and the file system before the state that takes them.
  console::ScriptedTerminal terminal_;
  testing::MemoryFileSystem file_system_;
  const RunConfig config_ = testing::NamesGiven({"elements.txt", "KEPC.NEW", "KEPC.DAT"});
  testing::ScreenView view_{terminal_};
  RunState state_{view_.display, file_system_};
};

// The length of this text matters below: its 63 characters fill columns 10 to 72.
constexpr const char* kModeQuestion =
    "Update old file or Reload with new satellites or Quit? (U/R/Q)?";
constexpr const char* kModeHint = "Enter a U to update the file or an R to reload all satellites";
constexpr const char* kFormatQuestion = "NASA or AMSAT format? (N/A)";
constexpr const char* kFormatHint = "Enter an N for NASA format or an A for AMSAT format";

TEST_F(RunDriverTest, ANormalRunShowsTheTitleAsksBothQuestionsAndEndsWithTheClosingMessage) {
  RunEnd end = Run("un");
  EXPECT_EQ(end.kind, EndKind::kNormal);
  EXPECT_EQ(end.ExitStatus(), 0);
  // The answers are read back from the state, which RunSession fills in as the questions are
  // answered.
  EXPECT_EQ(state_.run_mode, keplerian::RunMode::kUpdate);
  EXPECT_EQ(state_.input_format, readers::InputFormat::kNasa);
  EXPECT_EQ(RowTrimmed(screen(), 1), std::string(18, ' ') + "The Tessavane Solvarra Program V2.4");
  EXPECT_EQ(AttributeAt(screen(), 19, 1), Attr(kLightCyan, kBlue));
  EXPECT_EQ(RowTrimmed(screen(), 2), std::string(19, ' ') + "Input file = elements.txt");
  EXPECT_EQ(Message(1), "Satellites in yellow have been updated from elements.txt");
  EXPECT_EQ(AttributeAt(screen(), 10, 22), Attr(kYellow, kBlue));
  EXPECT_EQ(Message(2), "");
  EXPECT_EQ(screen().CursorScreenColumn(), 9);  // the line below the message
  EXPECT_EQ(screen().CursorScreenRow(), 22);
  EXPECT_FALSE(terminal_.RanOutOfKeys());
}

TEST_F(RunDriverTest, TheQuestionsWaitInTheMessageAreaWithTheCursorAfterTheText) {
  terminal_.PushKeys("R");
  terminal_.PushBreak();
  RunSession(config_, state_);
  // The accepted R is not echoed: the row holds the bare question.
  EXPECT_EQ(Message(1), kModeQuestion);
  EXPECT_EQ(Message(2), std::string(kFormatQuestion) + "^C");
  // The mode is stored as soon as it is answered, so it survives a break at the next question.
  EXPECT_EQ(state_.run_mode, keplerian::RunMode::kReload);
}

TEST_F(RunDriverTest, LowerAndUpperCaseAnswersAreAccepted) {
  using keplerian::RunMode;
  using readers::InputFormat;
  struct Case {
    const char* keys;
    RunMode mode;
    InputFormat format;
  };
  const Case cases[] = {
      {"un", RunMode::kUpdate, InputFormat::kNasa},  {"UN", RunMode::kUpdate, InputFormat::kNasa},
      {"ra", RunMode::kReload, InputFormat::kAmsat}, {"RA", RunMode::kReload, InputFormat::kAmsat},
      {"uA", RunMode::kUpdate, InputFormat::kAmsat}, {"Rn", RunMode::kReload, InputFormat::kNasa},
  };
  for (auto [keys, mode, format] : cases) {
    // Each case needs its own terminal, files, view and state, since a finished run leaves its
    // screen and answers behind. The fixture's queued carriage return is in another terminal, so
    // it is pushed again here.
    console::ScriptedTerminal terminal;
    testing::MemoryFileSystem file_system;
    testing::PutUsualFiles(file_system);
    testing::ScreenView view(terminal);
    RunState state(view.display, file_system);
    terminal.PushKeys("\r");
    terminal.PushKeys(keys);
    EXPECT_EQ(RunSession(config_, state).kind, EndKind::kNormal) << keys;
    // Carriage return, mode and format use up all the keys; a leftover would mean that a question
    // was skipped.
    EXPECT_EQ(terminal.KeysLeft(), 0u) << keys;
    EXPECT_EQ(state.run_mode, mode) << keys;
    EXPECT_EQ(state.input_format, format) << keys;
  }
}

TEST_F(RunDriverTest, QuitEndsAtOnceWithoutTheFormatQuestion) {
  RunEnd end = Run("qn");
  EXPECT_EQ(end.kind, EndKind::kQuit);
  EXPECT_EQ(end.ExitStatus(), 0);
  // The n is still queued, which shows that nothing read a key after the q.
  EXPECT_EQ(terminal_.KeysLeft(), 1u);
  EXPECT_EQ(Message(1), kModeQuestion);
  EXPECT_EQ(Message(2), "");
}

TEST_F(RunDriverTest, RefusedModeAnswersBringTheHintWithTheCursorAfterItsBlank) {
  terminal_.PushKeys(" ");
  // The zero and the code are refused as two separate answers. With the blank before them that
  // makes three hints.
  terminal_.PushKey(0);  // a cursor key: a zero, then its code
  terminal_.PushKey(72);
  RunSession(config_, state_);  // runs out of keys at the third hint
  EXPECT_TRUE(terminal_.RanOutOfKeys());
  // The question and three hints fill the four rows. The line break after "^C" scrolls once more,
  // leaving the hints on rows 1 to 3.
  EXPECT_EQ(Message(1), kModeHint);  // the question scrolled away
  EXPECT_EQ(Message(2), kModeHint);
  EXPECT_EQ(Message(3), std::string(kModeHint) + " ^C");
  EXPECT_EQ(RowTrimmed(screen(), 21), "SAT14");  // the area scrolls within its own rows
}

TEST_F(RunDriverTest, RefusedFormatAnswersTakeTwoLinesEach) {
  // The carriage return and the x are both refused. Written out, the lines are: mode question,
  // format question, hint, empty, hint, "^C", empty. The last four of these seven stay visible.
  terminal_.PushKeys("U\rx");
  terminal_.PushBreak();
  RunSession(config_, state_);
  // Hint, empty line, hint, then "^C" where the cursor waited below the
  // hint; its line break scrolls the area once more.
  EXPECT_EQ(Message(1), "");
  EXPECT_EQ(Message(2), kFormatHint);
  EXPECT_EQ(Message(3), "^C");
  EXPECT_EQ(Message(4), "");
}

TEST_F(RunDriverTest, ABreakAtAQuestionWritesCaretCAndEndsWithStatus255) {
  terminal_.PushBreak();
  RunEnd end = RunSession(config_, state_);
  EXPECT_EQ(end.kind, EndKind::kBreak);
  EXPECT_EQ(end.ExitStatus(), 255);
  EXPECT_EQ(Message(1), std::string(kModeQuestion) + "^C");
  // The question starts in column 10 and is 63 characters long, so the caret stands in column 73,
  // in the colour of the message.
  EXPECT_EQ(AttributeAt(screen(), 10 + 63, 22), Attr(kYellow, kBlue));
  EXPECT_EQ(Message(2), "");
  EXPECT_EQ(screen().CursorScreenRow(), 22);
}

TEST_F(RunDriverTest, ASignalEndsTheRunWithoutAMessage) {
  // The signal is queued behind the carriage return, so it arrives at the mode question. The
  // status is 128 plus its number, here 143, and no "^C" follows the question.
  terminal_.PushSignal(15);
  RunEnd end = RunSession(config_, state_);
  EXPECT_EQ(end.kind, EndKind::kSignal);
  EXPECT_EQ(end.ExitStatus(), 128 + 15);
  EXPECT_EQ(Message(1), kModeQuestion);
}

}  // namespace
}  // namespace solvarra::run

namespace solvarra::run {
namespace {

// The whole final screen of an update of the demo files, text and the colours
// of every area.
TEST(FinalScreenTest, AStandardUpdateEndsOnThisScreen) {
  testing::MemorySession session;
  // The example files are copied from disk into memory, so the run writes its output there and
  // leaves the examples as they are.
  for (const char* name : {"KEPC.DAT", "qthc.dat", "nasa.txt"}) {
    session.files().Put(name, testing::ReadFile(std::string(SOLVARRA_EXAMPLES "/") + name));
  }
  // The string is three keys: the escape ends after the r, leaving u and n. Without a normal end
  // the comparisons below would mean nothing, hence the assertion that stops the test.
  ASSERT_EQ(session.Run({"nasa.txt", "KEPC.NEW", "KEPC.DAT"}, "\run").kind, EndKind::kNormal);
  // All 25 screen lines. The right column lists the ten refreshed satellites in the order of the
  // input, which puts NOAA-18 ahead of SO-50, then the four carried ones in the order of the old
  // file.
  const std::vector<std::string> rows = {
      "                  The Tessavane Solvarra Program V2.4",
      "                   Input file = nasa.txt",
      "                   Output file = KEPC.NEW",
      "                   Old Keplerian file = KEPC.DAT",
      "                   Satellites remaining = 0",
      "",
      "KEPC.DAT                   nasa.txt                             KEPC.NEW",
      "AO-7                    NOAA 18                                 AO-7",
      "UO-11                   SAUDISAT 1C (SO-50)                     AO-27",
      "AO-27                   NOAA 15                                 FO-29",
      "FO-29                   CUBEBUG-2 (LO-74)                       ISS",
      "ISS                     NOAA 19                                 NOAA-18",
      "SO-50                   LILACSAT-2                              SO-50",
      "NOAA-15                 NAYIF-1 (EO-88)                         NOAA-15",
      "NOAA-18                 FOX-1D (AO-92)                          NOAA-19",
      "NOAA-19                 MAYA-1                                  AO-92",
      "AO-73                   DIWATA-2B                               XW-2A",
      "AO-85                   XW-2A                                   UO-11",
      "AO-92                   LAPAN-A2                                AO-73",
      "CAS-4A                                                          AO-85",
      "XW-2A                                                           CAS-4A",
      "         Satellites in yellow have been updated from nasa.txt",
      "",
      "",
      "",
  };
  EXPECT_EQ(testing::ScreenRows(session.screen()), rows);

  using console::kWhite;
  // Columns and rows count from 1; the name is printed when a cell's colour differs.
  struct Cell {
    const char* what;
    int column, row, attribute;
  };
  const int kFirstListRow = console::kListLayout.top;
  // One cell is sampled per area and colour. The count stands in column 43 because its
  // 23-character label starts in column 20. The first carried satellite is ten rows below the
  // list's top because ten refreshed ones precede it.
  const Cell cells[] = {
      {"title", console::kTitleColumn, 1, Attr(kLightCyan, kBlue)},
      {"header", console::kHeaderColumn, console::kInputNameRow, Attr(kCyan, console::kBlack)},
      {"free-slot label", console::kHeaderColumn, console::kFreeSlotsRow, Attr(kCyan, kBlue)},
      {"free-slot count", 43, console::kFreeSlotsRow, Attr(kYellow, kBlue)},
      {"old file name", 1, console::kFileNameRow, Attr(kWhite, kBlue)},
      {"input name", console::kInputNameColumn, console::kFileNameRow, Attr(kWhite, kBlue)},
      {"output name", console::kOutputNameColumn, console::kFileNameRow, Attr(kWhite, kBlue)},
      {"refreshed old slot AO-7", 1, kFirstListRow, Attr(kYellow, kBlue)},
      {"carried old slot UO-11", 1, kFirstListRow + 1, Attr(kCyan, kBlue)},
      {"listed input satellite", console::kPromptPanelLayout.left, kFirstListRow,
       Attr(kYellow, kBlue)},
      {"updated satellite", console::kUpdatedColumnLayout.left, kFirstListRow,
       Attr(kYellow, kBlue)},
      {"carried satellite", console::kUpdatedColumnLayout.left, kFirstListRow + 10,
       Attr(kCyan, kBlue)},
      {"closing message", console::kMessageLayout.left, console::kMessageLayout.top,
       Attr(kYellow, kBlue)},
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(AttributeAt(session.screen(), cell.column, cell.row), cell.attribute) << cell.what;
  }
  // Counted from 0, this is the area's first column on the line below the closing message.
  EXPECT_EQ(session.screen().CursorScreenColumn(), console::kMessageLayout.left - 1);
  EXPECT_EQ(session.screen().CursorScreenRow(), console::kMessageLayout.top);
}

}  // namespace
}  // namespace solvarra::run
