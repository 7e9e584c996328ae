// The real binary as a cron job, a systemd unit or a script runs it: what it
// says on standard error when it fails, the questions its options left open,
// the stale QTH year it warns of, and the QTH file's default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/disk_session.h"
#include "support/keplerian_records.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

class UnattendedTest : public ::testing::Test {
 protected:
  UnattendedTest() { CopyExampleFiles(); }
  int Run(const std::string& arguments, const std::string& keys = "") {
    return RunWithoutTerminal(dir_.path(), arguments, keys);
  }
  // The example's NASA sets with every epoch moved to `year` (two digits).
  static std::string NasaSetsOf(const std::string& year) {
    std::string sets = ReadFile("nasa.txt");
    for (std::size_t at = 0; (at = sets.find("\n1 ", at)) != std::string::npos; ++at) {
      sets.replace(at + 19, 2, year);
    }
    return sets;
  }

  TempDir dir_;
};

// Every end of an option run but 0 says why on standard error, once, in the
// screen's words; the same run answered by keys says nothing there.
TEST_F(UnattendedTest, AFailedOptionRunSaysWhyOnStandardError) {
  std::string nasa = ReadFile("nasa.txt");
  // Three blank lines, the demo's 18 sets in 54 lines, and a set whose line
  // 1 is missing: the line that stops the run is the 59th.
  WriteFile("broken.txt", "\r\n\n\r" + nasa + "BROKEN\r\n3 nothing\r\n");
  WriteFile("gp.csv", "GP data has not updated since your last successful download\r\n");
  WriteFile("bad-qth.dat", QthFile("20 "));
  WriteFile("later-qth.dat", QthFile("30"));
  WriteFile("junk.xml", "<ndm>\n</ndm>\n<x/>\n");
  struct Case {
    const char* options;
    const char* names;
    const char* keys;  // the same run answered by keys
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"-uf amsat", "nasa.txt KEPC.NEW KEPC.DAT", "\rua", "No element sets found in nasa.txt"},
      {"-uf nasa", "broken.txt KEPC.NEW KEPC.DAT", "\run",
       "This isn't valid NASA data - halting (line 59 of broken.txt)"},
      // The source's answer whole, however the panel breaks it.
      {"-u", "gp.csv KEPC.NEW KEPC.DAT", "\run",
       "GP data has not updated since your last successful download"},
      {"-u -q bad-qth.dat", "nasa.txt KEPC.NEW KEPC.DAT", "bad-qth.dat\r",
       "Error converting QTH year"},
      {"-u -q later-qth.dat", "nasa.txt KEPC.NEW KEPC.DAT", "later-qth.dat\run",
       "ERROR - QTH year date is  30 and is later than epoch year in keplerian data of  20; "
       "You must go get a set of Keplerian elements that are no earlier than  30; "
       "set line 5 of later-qth.dat to 20 or earlier"},
      // The panel cuts it at its width; standard error has it whole.
      {"-u", "junk.xml KEPC.NEW KEPC.DAT", "\run", "Line 3:1: junk after document element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + c.names);
    std::remove("KEPC.NEW");
    EXPECT_EQ(Run(std::string(c.options) + " " + c.names), 65);
    EXPECT_EQ(ReadFile("errors.txt"), "solvarra: " + std::string(c.reason) + "\n");
    EXPECT_FALSE(FileExists("KEPC.NEW"));
    int typed = Run(c.names, c.keys);
    EXPECT_TRUE(typed == 65 || typed == 0) << typed;  // no element sets found by hand is 0
    EXPECT_EQ(WithoutAgeWarning(ReadFile("errors.txt")), "");
  }
}

// Without a terminal the keys are standard input's; when they end at a
// question that an option would answer, the command line is what is wrong.
TEST_F(UnattendedTest, AQuestionLeftOpenWithoutATerminalIsAUsageError) {
  std::string earlier = ReadFile("KEPC.DAT");
  struct Case {
    const char* arguments;
    const char* keys;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"-f nasa nasa.txt KEPC.DAT KEPC.DAT", "",
       "no terminal to ask \"Update old file or Reload with new satellites or Quit? (U/R/Q)?\" "
       "on; give -u"},
      {"-q qthc.dat nasa.txt KEPC.DAT KEPC.DAT", "u",
       "no terminal to ask \"NASA or AMSAT format? (N/A)\" on; give -f nasa, -f amsat or -f "
       "auto"},
      {"-f nasa nasa.txt KEPC.DAT KEPC.DAT", "ryn",
       "no terminal to ask \"Include satellite EYESAT A (AO-27)?\" on; pipe a Y or N for each "
       "satellite, or give -u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(c.arguments, c.keys), 64);
    EXPECT_EQ(ReadFile("errors.txt"), "solvarra: " + std::string(c.error) + "\n");
    EXPECT_TRUE(ReadFile("KEPC.DAT") == earlier);
    EXPECT_TRUE(TemporaryFiles(".", ".KEPC.DAT.").empty());
  }
  // Keys piped in still answer; a run without options still ends as a break.
  EXPECT_EQ(Run("-q qthc.dat nasa.txt KEPC.NEW KEPC.DAT", "un"), 0);
  EXPECT_EQ(WithoutAgeWarning(ReadFile("errors.txt")), "");
  EXPECT_EQ(Run("nasa.txt KEPC.NEW KEPC.DAT", "\r"), 255);
  EXPECT_EQ(ReadFile("errors.txt"), "");
}

// "-" as the input of an option run reads the element sets from standard
// input; the terminal there holds none.
TEST_F(UnattendedTest, StandardInputThatIsTheTerminalIsAUsageError) {
  TmuxSession tmux(dir_.path(), Quoted(kBinary) + " -u - KEPC.DAT KEPC.DAT 2> errors.txt");
  EXPECT_EQ(tmux.WaitForExit(), 64);
  EXPECT_EQ(ReadFile("errors.txt"),
            "solvarra: '-' is the terminal: pipe the element sets in, or name the input\n"
            "Try 'solvarra --help' for more information.\n");
}

// A day count adds one year's length at most, so sets years past the QTH
// year get day counts that are years off: the file stays as it always was
// written, and every run says so once the screen is back.
TEST_F(UnattendedTest, AStaleQthYearIsWarnedOfInEveryRun) {
  WriteFile("late.txt", NasaSetsOf("25"));
  WriteFile("next.txt", NasaSetsOf("21"));
  WriteFile("qth99.dat", QthFile("99"));
  WriteFile("qth00.dat", QthFile("0"));
  WriteFile("old.txt", NasaSetsOf("99"));
  const std::string kPast =
      "solvarra: warning: element sets of 2025 are 5 years past the QTH year 2020 of qthc.dat; "
      "their day counts add one year only\n";
  struct Case {
    const char* arguments;
    const char* keys;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"-u late.txt", "", kPast},
      {"late.txt KEPC.NEW KEPC.DAT", "\run", kPast},
      {"-u next.txt", "", ""},  // one year after: its day counts are right
      {"-u nasa.txt", "", ""},
      {"-u -q qth99.dat old.txt", "", ""},
      // Two digits put 99 after 0, but 1999 comes before 2000.
      {"-u -q qth00.dat old.txt", "",
       "solvarra: warning: element sets of 1999 are 1 year before the QTH year 2000 of "
       "qth00.dat; their day counts add a year\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::remove("KEPC.NEW");
    EXPECT_EQ(Run(c.arguments, c.keys), 0);
    EXPECT_EQ(WithoutAgeWarning(ReadFile("errors.txt")), c.warning);
    EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW")).size(), 255u);
  }
  // The day count is the one the file has always had: 300.9 + 366 (2020).
  EXPECT_EQ(Run("-u late.txt"), 0);
  EXPECT_NE(ReadFile("KEPC.NEW").find("\r\n  666.903635\r\n"), std::string::npos);
}

// The QTH prompt offers QTHC.DAT: where only that name is there, the
// default opens it; qthc.dat comes first where both are.
TEST_F(UnattendedTest, TheQthDefaultOpensQthcDatOrElseQTHCDAT) {
  std::rename("qthc.dat", "QTHC.DAT");
  EXPECT_EQ(Run("-u nasa.txt"), 0) << ReadFile("errors.txt");
  std::remove("KEPC.NEW");
  EXPECT_EQ(Run("nasa.txt KEPC.NEW KEPC.DAT", "\run"), 0);
  EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW")).size(), 255u);
  WriteFile("qthc.dat", QthFile("not a year"));
  EXPECT_EQ(Run("-u nasa.txt"), 65);
  EXPECT_EQ(ReadFile("errors.txt"), "solvarra: Error converting QTH year\n");
}

}  // namespace
}  // namespace solvarra::testing
