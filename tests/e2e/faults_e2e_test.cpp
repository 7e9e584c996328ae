// The real binary meeting faults: names that cannot be written, a disk that
// fills, a file it may not read, and Ctrl-C wherever it waits. Every one of
// them must end in the program's own way with the earlier file kept.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "support/keplerian_records.h"
#include "support/program_run.h"
#include "support/session.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

const std::string kData = SOLVARRA_TEST_DATA;
constexpr const char* kEarlier = "EARLIER FILE\r\n";

class FaultTest : public ::testing::Test {
 protected:
  FaultTest() { CopyExampleFiles(); }
  // Runs the program without a terminal in the test's directory.
  int RunWithoutTerminal(const std::string& arguments, const std::string& keys,
                         const std::string& as_user = "") {
    return solvarra::testing::RunWithoutTerminal(dir_.path(), arguments, keys, as_user);
  }

  TempDir dir_;
};

TEST_F(FaultTest, NamesThatCannotBeWrittenEndWithTheRuntimeErrorReport) {
  WriteFile("read-only.new", kEarlier);
  ::chmod("read-only.new", 0444);
  struct Case {
    const char* output;
    int status;
    const char* report;
  };
  const std::vector<Case> cases = {
      {"/dev/full", 101, "Runtime error 101 at write /dev/full: No space left on device.\n"},
      {"missing/KEPC.NEW", 2,
       "Runtime error 002 at create missing/KEPC.NEW: No such file or directory.\n"},
      {"read-only.new", 13, "Runtime error 013 at create read-only.new: Permission denied.\n"},
  };
  for (const Case& fault : cases) {
    SCOPED_TRACE(fault.output);
    EXPECT_EQ(RunWithoutTerminal(std::string("nasa.txt ") + fault.output + " KEPC.DAT", "\run"),
              fault.status);
    EXPECT_EQ(ReadFile("errors.txt"), fault.report);
  }
  EXPECT_EQ(ReadFile("read-only.new"), kEarlier);
  EXPECT_FALSE(FileExists("missing"));
}

TEST_F(FaultTest, AFullDiskInATerminalIsReportedAfterTheScreenIsRestored) {
  TmuxSession tmux(dir_.path(), Quoted(kBinary) + " nasa.txt /dev/full KEPC.DAT");
  ASSERT_TRUE(tmux.WaitForText("Enter QTH file name"));
  tmux.Press("Enter");
  ASSERT_TRUE(tmux.WaitForText("(U/R/Q)?"));
  tmux.LogOutput(dir_.path() + "/terminal.log");
  tmux.Type("un");
  EXPECT_EQ(tmux.WaitForExit(), 101);
  EXPECT_TRUE(tmux.TerminalRestored());
  EXPECT_TRUE(tmux.WaitForText("Runtime error 101 at write /dev/full: No space left on device."))
      << tmux.ScreenText();
  // The file never stood in place, so the closing message was never drawn,
  // not even for a moment: the report is the last thing the terminal got.
  ASSERT_TRUE(WaitUntil(
      [] { return ReadFile("terminal.log").find("Runtime error 101") != std::string::npos; },
      std::chrono::seconds(10)));
  EXPECT_EQ(TerminalText(ReadFile("terminal.log")).find("Satellites in yellow"), std::string::npos);
}

// A tmpfs of four pages, all of them taken by the earlier file and a filler,
// so the new file cannot be written.
TEST_F(FaultTest, ADiskThatFillsDuringTheRunKeepsTheEarlierFile) {
  std::string disk = dir_.path() + "/disk";
  ::mkdir(disk.c_str(), 0755);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  WriteFile(disk + "/KEPC.NEW", kEarlier);
  WriteFile(disk + "/filler", std::string(3 * 4096, 'x'));
  int status = RunWithoutTerminal("nasa.txt disk/KEPC.NEW KEPC.DAT", "\run");
  std::string earlier = ReadFile(disk + "/KEPC.NEW");
  std::vector<std::string> left_over = TemporaryFiles(disk);
  ::umount(disk.c_str());
  EXPECT_EQ(status, 101);
  EXPECT_EQ(ReadFile("errors.txt").substr(0, 22), "Runtime error 101 at w");
  EXPECT_EQ(earlier, kEarlier);
  EXPECT_TRUE(left_over.empty());
}

TEST_F(FaultTest, AnInputFileThatMayNotBeReadIsAskedForAgain) {
  WriteFile("secret.txt", ReadFile("nasa.txt"));
  ::chmod("secret.txt", 0);
  ::chmod(dir_.path().c_str(), 0777);
  int status = RunWithoutTerminal("", "secret.txt\rnasa.txt\r\r\r\run", kAsNobody);
  EXPECT_EQ(status, 0) << ReadFile("errors.txt");
  EXPECT_NE(ReadFile("screen.txt").find("Input file = nasa.txt"), std::string::npos);
  EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW")).size(), 255u);
}

TEST_F(FaultTest, WithoutATerminalTheEndOfTheKeysIsABreak) {
  WriteFile("KEPC.NEW", kEarlier);
  EXPECT_EQ(RunWithoutTerminal("nasa.txt KEPC.NEW KEPC.DAT", "\ru"), 255);
  std::string screen = ReadFile("screen.txt");
  EXPECT_NE(screen.find("NASA or AMSAT format? (N/A)^C"), std::string::npos) << screen;
  EXPECT_EQ(ReadFile("KEPC.NEW"), kEarlier);
}

// Where the program waits, and the keys typed ahead that lead there from its
// start without arguments.
struct Question {
  const char* waits_at;
  std::string keys_before;
};

TEST_F(FaultTest, CtrlCAtEveryQuestionEndsWith255AndKeepsTheEarlierFile) {
  WriteFile("KEPC.NEW", kEarlier);
  const std::vector<Question> questions = {
      {"Enter input file name:", ""},
      {"Enter output file name", "nasa.txt\r"},
      {"Enter old keplerian file name", "nasa.txt\r\r"},
      {"Enter QTH file name", "nasa.txt\r\r\r"},
      {"(U/R/Q)?", "nasa.txt\r\r\r\r"},
      {"(N/A)", "nasa.txt\r\r\r\rr"},
      {"Include satellite OSCAR 7 (AO-7)?", "nasa.txt\r\r\r\rrn"},
  };
  for (const Question& question : questions) {
    SCOPED_TRACE(question.waits_at);
    std::remove("status");
    std::remove("tty");
    TmuxSession tmux(dir_.path(), Quoted(kBinary));
    ASSERT_TRUE(tmux.WaitForText("Enter input file name:"));
    tmux.Type(question.keys_before);
    ASSERT_TRUE(tmux.WaitForText(question.waits_at)) << tmux.ScreenText();
    tmux.Press("C-c");
    EXPECT_EQ(tmux.WaitForExit(), 255);
    EXPECT_TRUE(tmux.TerminalRestored());
    EXPECT_TRUE(tmux.WaitForText("^C")) << tmux.ScreenText();
    EXPECT_EQ(ReadFile("KEPC.NEW"), kEarlier);
  }
}

TEST_F(FaultTest, CtrlCInTheMiddleOfALargeReloadKeepsTheEarlierFile) {
  WriteFile("KEPC.NEW", kEarlier);
  WriteFile("active.txt", ReadFile(kData + "/active.txt"));
  TmuxSession tmux(dir_.path(), Quoted(kBinary) + " active.txt KEPC.NEW KEPC.DAT");
  ASSERT_TRUE(tmux.WaitForText("Enter QTH file name"));
  tmux.Press("Enter");
  ASSERT_TRUE(tmux.WaitForText("(U/R/Q)?"));
  tmux.Type("rn" + std::string(400, 'n') + "yyyyy");
  ASSERT_TRUE(tmux.WaitForText("Satellites remaining = 9")) << tmux.ScreenText();
  tmux.Press("C-c");
  EXPECT_EQ(tmux.WaitForExit(), 255);
  EXPECT_TRUE(tmux.TerminalRestored());
  EXPECT_EQ(tmux.Cursor(), std::make_pair(1, 26));  // below the screen, as at every end
  EXPECT_EQ(tmux.Row(26), "");
  EXPECT_EQ(ReadFile("KEPC.NEW"), kEarlier);
  EXPECT_TRUE(TemporaryFiles(dir_.path()).empty());
}

// An input that never ends a line (a device of zeros) holds no element set
// that could be told within the look for the first one: the run ends with
// its data failure, not by running out of memory.
TEST_F(FaultTest, AnInputWithoutLineEndsEndsWith65UnderAMemoryLimit) {
  if (kSanitizerRuntime) GTEST_SKIP() << "a sanitizer's runtime needs more address space";
  std::string earlier = ReadFile("KEPC.DAT");
  // Bytes without end and without a line end, none of them a NUL.
  EXPECT_EQ(RunWithoutTerminal("-u - KEPC.DAT KEPC.DAT", "",
                               R"(sh -c 'ulimit -v 65536; tr "\0" x < /dev/zero | "$0" "$@"')"),
            65)
      << ReadFile("errors.txt");
  EXPECT_NE(ReadFile("screen.txt").find("No element sets found in -"), std::string::npos);
  // The reason, and no word of memory running out.
  EXPECT_EQ(ReadFile("errors.txt"),
            "solvarra: No element sets found in -; Only its first 256 KiB looked at: give -f to "
            "read it all\n");
  EXPECT_EQ(ReadFile("KEPC.DAT"), earlier);
}

// A refusal the program makes itself in a run whose options answer every
// question: its own number and words, the same on every system.
TEST_F(FaultTest, TheProgramsOwnRefusalsAreReportedInItsOwnWords) {
  FreeTerminal terminal;
  ASSERT_FALSE(terminal.name().empty());
  const std::string& pty = terminal.name();
  WriteFile("KEPC.NEW", ReadFile("qthc.dat"));
  std::string earlier = ReadFile("KEPC.NEW");
  struct Case {
    std::string arguments;
    int status;
    std::string report;
  };
  const Case cases[] = {
      {"-u nasa.txt ./nasa.txt", 110, "create ./nasa.txt: Output file is the input file"},
      {"-u -q KEPC.NEW nasa.txt KEPC.NEW", 111, "open KEPC.NEW: QTH file is the output file"},
      {"-u " + pty, 112, "open " + pty + ": Is a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(RunWithoutTerminal(c.arguments, ""), c.status);
    EXPECT_EQ(ReadFile("errors.txt"),
              "Runtime error " + std::to_string(c.status) + " at " + c.report + ".\n");
    EXPECT_EQ(ReadFile("KEPC.NEW"), earlier);
  }
}

}  // namespace
}  // namespace solvarra::testing
