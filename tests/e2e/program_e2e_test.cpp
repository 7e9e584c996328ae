// The real binary over the example files, in an 80x26 tmux window and without
// a terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include "support/disk_session.h"
#include "support/keplerian_records.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

// The hint that answers a key the mode question does not take. One test waits for it on two rows
// in a row, so the text must match the program's to the letter.
constexpr const char* kModeHint = "Enter a U to update the file or an R to reload all satellites";
constexpr const char* kClosingMessage = "Satellites in yellow have been updated from nasa.txt";

class ProgramTest : public ::testing::Test {
 protected:
  // The examples are copied once dir_ exists. Members are destroyed in reverse order, so the
  // session in tmux_ ends before its directory goes.
  ProgramTest() { CopyExampleFiles(); }
  // The program started as `make run` starts it, waiting at the first prompt.
  // Standard error goes to errors.txt: the example's elements are old, and
  // their age is said below the screen.
  TmuxSession& Start(const std::string& input = "nasa.txt") {
    // emplace() ends a session still held from an earlier Start(), so a reference returned by that
    // call must not be used after this one.
    tmux_.emplace(dir_.path(), Quoted(kBinary) + " " + input + " 2> errors.txt");
    EXPECT_TRUE(tmux_->WaitForText("Enter output file name")) << tmux_->ScreenText();
    return *tmux_;
  }
  // Takes the default names at the three prompts.
  void AnswerUpToTheModeQuestion() {
    // Each Enter answers the question already on the screen, and the wait is for the one after it.
    // The output question must therefore be showing on entry, which Start() sees to. A failed
    // ASSERT here leaves only this helper; the calling test goes on.
    for (const char* next : {"Enter old keplerian file name", "Enter QTH file name", "(U/R/Q)?"}) {
      tmux_->Press("Enter");
      ASSERT_TRUE(tmux_->WaitForText(next)) << tmux_->ScreenText();
    }
  }

  TempDir dir_;
  std::optional<TmuxSession> tmux_;
};

TEST_F(ProgramTest, TheExampleUpdateRefreshesTheFileAndEndsWithTheClosingMessage) {
  TmuxSession& tmux = Start();
  AnswerUpToTheModeQuestion();
  tmux.Type("u");
  ASSERT_TRUE(tmux.WaitForText("NASA or AMSAT format? (N/A)"));
  tmux.Type("n");
  ASSERT_EQ(tmux.WaitForExit(), 0) << tmux.ScreenText();
  EXPECT_TRUE(tmux.TerminalRestored());

  // Screen() counts rows from 0, while Row(), RowWithColours() and Cursor() count from 1:
  // screen[21] is row 22, and the cursor at (1, 26) stands in the first column of the window's
  // last row.
  std::vector<std::string> screen = tmux.Screen();
  EXPECT_EQ(screen[0], std::string(18, ' ') + "The Tessavane Solvarra Program V2.4");
  EXPECT_EQ(screen[1], std::string(19, ' ') + "Input file = nasa.txt");
  EXPECT_EQ(screen[4], std::string(19, ' ') + "Satellites remaining = 0");
  EXPECT_EQ(screen[7].substr(0, 4), "AO-7");
  EXPECT_EQ(screen[7].substr(64), "AO-7");  // the first refreshed name
  EXPECT_EQ(screen[21].substr(9), kClosingMessage);
  EXPECT_EQ(tmux.Cursor(), std::make_pair(1, 26));  // below the screen, which stays as drawn
  EXPECT_EQ(tmux.Row(26), "");
  EXPECT_NE(tmux.RowWithColours(1).find("\x1b[96m"), std::string::npos);  // light cyan title

  std::vector<std::string> lines = SplitCrLf(ReadFile("KEPC.NEW"));
  // 255 lines are 15 records of 17 lines.
  ASSERT_EQ(lines.size(), 255u);
  EXPECT_EQ(Record(lines, 1)[0], "AO-7");
  EXPECT_EQ(Record(lines, 1)[2], "  300.903635");  // the fresh epoch of the example set
  // The example's sets are of 2020: by the system's clock every slot is stale.
  EXPECT_TRUE(ReadFile("errors.txt")
                  .starts_with("solvarra: warning: 14 of 14 satellites have elements more than "
                               "14 days old: "))
      << ReadFile("errors.txt");
}

TEST_F(ProgramTest, TheExampleBulletinGivesTheSameNumbersAsTheNasaSets) {
  std::map<std::string, std::vector<std::string>> runs;
  // Both runs write KEPC.NEW, so the lines of the first are kept in the map before the second
  // replaces them.
  for (const auto& [input, format] : {std::pair{"nasa.txt", "n"}, std::pair{"amsat.txt", "a"}}) {
    TmuxSession& tmux = Start(input);
    AnswerUpToTheModeQuestion();
    tmux.Type("u");
    ASSERT_TRUE(tmux.WaitForText("(N/A)"));
    tmux.Type(format);
    ASSERT_EQ(tmux.WaitForExit(), 0) << tmux.ScreenText();
    EXPECT_EQ(tmux.Screen()[21].substr(9),
              std::string("Satellites in yellow have been updated from ") + input);
    runs[input] = SplitCrLf(ReadFile("KEPC.NEW"));
    std::remove("status");
  }
  const std::vector<std::string>& nasa = runs["nasa.txt"];
  const std::vector<std::string>& amsat = runs["amsat.txt"];
  ASSERT_EQ(amsat.size(), 255u);
  for (std::size_t line = 0; line < nasa.size(); ++line) {
    // The line's place in its 17-line record, from 1. Index 19 gives 19 % 17 + 1 = 3, the third
    // line of the second record, which is compared as a number.
    int in_record = static_cast<int>(line % 17) + 1;
    if ((in_record >= 3 && in_record <= 10) || in_record == 14) {
      EXPECT_DOUBLE_EQ(std::stod(amsat[line]), std::stod(nasa[line])) << line;
    } else if (in_record == 2) {
      EXPECT_EQ(amsat[line].substr(0, 5), nasa[line].substr(0, 5)) << line;
    } else {
      EXPECT_EQ(amsat[line], nasa[line]) << line;
    }
  }
}

TEST_F(ProgramTest, QuitAndABreakKeepTheEarlierFileAndRestoreTheTerminal) {
  // Checked once, after both runs: neither the quit nor the break may touch it.
  WriteFile("KEPC.NEW", "EARLIER FILE\r\n");
  {
    TmuxSession& tmux = Start();
    AnswerUpToTheModeQuestion();
    tmux.Type("q");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    EXPECT_TRUE(tmux.TerminalRestored());
    EXPECT_EQ(tmux.Cursor(), std::make_pair(1, 26));  // below the screen, as at every end
    EXPECT_EQ(tmux.Row(26), "");
  }
  std::remove("status");
  std::remove("tty");
  {
    TmuxSession& tmux = Start();
    AnswerUpToTheModeQuestion();
    tmux.Type("u");
    ASSERT_TRUE(tmux.WaitForText("(N/A)"));
    tmux.Press("C-c");
    // 255 is the program's own status for a break; death by SIGINT would give 128 + 2 = 130.
    EXPECT_EQ(tmux.WaitForExit(), 255);
    EXPECT_TRUE(tmux.TerminalRestored());
    EXPECT_EQ(tmux.Screen()[22].substr(9), "NASA or AMSAT format? (N/A)^C");
    EXPECT_EQ(tmux.Cursor(), std::make_pair(1, 26));
    EXPECT_EQ(tmux.Row(26), "");
  }
  EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER FILE\r\n");
}

TEST_F(ProgramTest, TerminationAndHangUpSignalsEndWithTheSignalStatus) {
  WriteFile("KEPC.NEW", "EARLIER FILE\r\n");
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::remove("status");
    std::remove("tty");
    TmuxSession& tmux = Start();
    AnswerUpToTheModeQuestion();
    int pid = tmux.ProgramPid();
    // kill() with pid 0 would signal the test's own process group, and with -1 every process it
    // may signal, so the test stops here without a real pid.
    ASSERT_GT(pid, 0);
    ::kill(pid, signal);
    // 143 for SIGTERM (15) and 129 for SIGHUP (1).
    EXPECT_EQ(tmux.WaitForExit(), 128 + signal);
    EXPECT_TRUE(tmux.TerminalRestored());
    // The session ends before the next pass removes its status and tty files.
    tmux_.reset();
  }
  EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER FILE\r\n");
}

TEST_F(ProgramTest, ATooSmallTerminalShowsANoticeUntilItIsEnlarged) {
  TmuxSession& tmux = Start();
  tmux.Resize(60, 20);
  ASSERT_TRUE(tmux.WaitForText("60x20. Enlarge it to continue")) << tmux.ScreenText();
  // 25 rows are enough, one fewer than the window starts with.
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitForText("The Tessavane Solvarra Program V2.4")) << tmux.ScreenText();
  EXPECT_EQ(tmux.ScreenText().find("needs a terminal"), std::string::npos);
  // The output question is still open after the resizing, so the usual answers follow on.
  AnswerUpToTheModeQuestion();
  tmux.Type("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST_F(ProgramTest, WithoutATerminalKeysComeFromStandardInputAndTheScreenGoesToStandardOutput) {
  // setsid starts the program in a session with no controlling terminal, so it can't reach the one
  // the tests run from. With -w it waits and passes on the program's status, which echo prints.
  // The keys are three Enters for the names, then u and n.
  std::string command = "cd " + Quoted(dir_.path()) + " && printf '\\r\\r\\run' | setsid -w " +
                        Quoted(kBinary) + " nasa.txt > screen.txt; echo $?";
  EXPECT_EQ(CommandOutput(command), "0\n");
  std::vector<std::string> rows;
  std::string screen = ReadFile("screen.txt"), row;
  for (char c : screen) {
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
    } else {
      row += c;
    }
  }
  // Only rows ended by a line feed are counted.
  ASSERT_EQ(rows.size(), 25u) << screen;
  // 35 and 52 are the lengths of the two texts, so whatever follows them in the row is left out.
  EXPECT_EQ(rows[0].substr(18, 35), "The Tessavane Solvarra Program V2.4");
  EXPECT_EQ(rows[21].substr(9, 52), kClosingMessage);
  EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW")).size(), 255u);
}

TEST_F(ProgramTest, CtrlSCtrlZAndCtrlBackslashArriveAsKeys) {
  // Start() is no use here: it names an input, and this test has to type one.
  tmux_.emplace(dir_.path(), Quoted(kBinary));
  ASSERT_TRUE(tmux_->WaitForText("Enter input file name:"));
  // The x is there to be erased. Were it kept, the name would be wrong and the output question
  // would not follow.
  tmux_->Type("nasa.txtx");
  tmux_->Press("C-s");  // erases the last character instead of stopping the output
  tmux_->Press("Enter");
  ASSERT_TRUE(tmux_->WaitForText("Enter output file name"));
  AnswerUpToTheModeQuestion();
  tmux_->Press("C-z");  // refused answers: neither suspends nor kills the program
  tmux_->Press("C-\\");
  // Two refused keys give two hints, one below the other. The nine blanks are the indent of the
  // second row.
  ASSERT_TRUE(
      tmux_->WaitForText(std::string(kModeHint) + "\n" + std::string(9, ' ') + kModeHint + "\n"))
      << tmux_->ScreenText();
  tmux_->Type("q");
  EXPECT_EQ(tmux_->WaitForExit(), 0);
  EXPECT_EQ(tmux_->Screen()[1], std::string(19, ' ') + "Input file = nasa.txt");
}

TEST_F(ProgramTest, HelpAndVersionPrintWithoutStartingARun) {
  EXPECT_EQ(CommandOutput(Quoted(kBinary) + " --version < /dev/null | head -n 1; echo $?"),
            "solvarra 2.4\n0\n");
  // Standard input is empty, so a run that asked its questions would get no answers. The last line
  // is the program's status.
  std::string help = CommandOutput(Quoted(kBinary) + " --help < /dev/null; echo $?");
  EXPECT_TRUE(help.starts_with("Usage: solvarra [OPTION]... [INPUT [OUTPUT [OLD]]]")) << help;
  EXPECT_TRUE(help.ends_with("\n0\n")) << help;
  EXPECT_FALSE(FileExists("KEPC.NEW"));
}

}  // namespace
}  // namespace solvarra::testing
