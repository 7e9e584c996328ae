// How the real binary chooses its files: never an output that is a file it
// reads, never a terminal as a file to read, the screen shown before the
// open of a FIFO waits, the bell at the line input's limit, and the old file
// read under a lock that another run's in-place write holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "support/disk_session.h"
#include "support/keplerian_records.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

using std::chrono::seconds;

constexpr const char* kEarlier = "EARLIER FILE\r\n";
constexpr const char* kTitle = "The Tessavane Solvarra Program";
constexpr const char* kQthPrompt = "Enter QTH file name (default QTHC.DAT):";
constexpr const char* kModeQuestion = "(U/R/Q)?";

class FileChoiceTest : public ::testing::Test {
 protected:
  FileChoiceTest() { CopyExampleFiles(); }
  int RunWithoutTerminal(const std::string& arguments, const std::string& keys) {
    return solvarra::testing::RunWithoutTerminal(dir_.path(), arguments, keys);
  }
  // Starts the program with its arguments in a fresh window; the files of an
  // earlier one are removed first.
  TmuxSession& Start(const std::string& arguments) {
    tmux_.reset();
    std::remove("status");
    std::remove("tty");
    tmux_.emplace(dir_.path(), Quoted(kBinary) + " " + arguments);
    return *tmux_;
  }
  // The program's pid once it runs.
  int WaitForPid() {
    int pid = 0;
    EXPECT_TRUE(WaitUntil([&] { return (pid = tmux_->ProgramPid()) > 0; }, seconds(10)));
    return pid;
  }
  // Waits until the program sleeps in a kernel function whose name holds
  // `channel` ("partner" for the open of a FIFO).
  static bool WaitsIn(int pid, const std::string& channel) {
    return WaitUntil([&] { return WaitChannel(pid).find(channel) != std::string::npos; },
                     seconds(10));
  }
  // Ends the program with SIGTERM: 143, the terminal given back.
  void Terminate(int pid) {
    ::kill(pid, SIGTERM);
    EXPECT_EQ(tmux_->WaitForExit(seconds(5)), 128 + SIGTERM) << tmux_->ScreenText();
    EXPECT_TRUE(tmux_->TerminalRestored());
    KillProgramIfRunning(pid);
  }

  TempDir dir_;
  std::optional<TmuxSession> tmux_;
};

// The refused name is asked for again; the files that were to be replaced
// keep their bytes.
TEST_F(FileChoiceTest, NoFileThatIsReadIsTheOutput) {
  std::string elements = ReadFile("nasa.txt");
  std::string station = ReadFile("qthc.dat");
  // The output question again, answered with Enter (KEPC.NEW).
  EXPECT_EQ(RunWithoutTerminal("nasa.txt nasa.txt", "\r\r\run"), 0) << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile("nasa.txt"), elements);
  EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW")).size(), 255u);
  // The keys end at the QTH question asked again.
  EXPECT_EQ(RunWithoutTerminal("nasa.txt qthc.dat", "\r\r"), 255) << ReadFile("errors.txt");
  std::string screen = ReadFile("screen.txt");
  EXPECT_NE(screen.find("QTH file \"qthc.dat\" is the output file"), std::string::npos) << screen;
  EXPECT_NE(screen.find(std::string(kQthPrompt) + " ^C"), std::string::npos) << screen;
  EXPECT_EQ(ReadFile("qthc.dat"), station);
}

TEST_F(FileChoiceTest, ATerminalIsNoFileToRead) {
  Start("/dev/tty");
  ASSERT_TRUE(tmux_->WaitForText("Input file \"/dev/tty\" not found\nEnter input file name:"))
      << tmux_->ScreenText();
  EXPECT_TRUE(tmux_->RowWithColours(4).starts_with("\x1b[31m")) << tmux_->RowWithColours(4);
  tmux_->Type("nasa.txt\r\r\r");
  ASSERT_TRUE(tmux_->WaitForText(kQthPrompt)) << tmux_->ScreenText();
  std::string pane = tmux_->PaneTty();
  tmux_->Type(pane + "\r");
  EXPECT_TRUE(tmux_->WaitForText("QTH file \"" + pane + "\" not found\n" + kQthPrompt))
      << tmux_->ScreenText();
  tmux_->Type("\rq");
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->ScreenText();
}

// A FIFO without a writer: what the run has drawn is on the screen while its
// open waits, and a signal ends the wait.
TEST_F(FileChoiceTest, TheScreenIsShownBeforeTheOpenOfAFifoWaits) {
  ASSERT_EQ(::mkfifo("in.fifo", 0644), 0);
  struct Case {
    const char* what;
    std::string arguments;
    std::string keys;  // typed once the QTH question is there, or nothing
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"the input named on the command line", "in.fifo", "", kTitle},
      {"the QTH file typed", "nasa.txt KEPC.NEW KEPC.DAT", "in.fifo\r",
       std::string(kQthPrompt) + " in.fifo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.arguments);
    int pid = WaitForPid();
    if (!c.keys.empty()) {
      ASSERT_TRUE(tmux_->WaitForText(kQthPrompt)) << tmux_->ScreenText();
      tmux_->Type(c.keys);
    }
    ASSERT_TRUE(WaitsIn(pid, "partner")) << WaitChannel(pid);
    EXPECT_TRUE(tmux_->WaitForText(c.shown, seconds(5))) << tmux_->ScreenText();
    Terminate(pid);
  }
}

// Seen: a longer name typed at the output question was cut silently, and
// the cut name replaced the file it named.
TEST_F(FileChoiceTest, AnOutputNameCutAtTheLimitRingsTheBellAndIsAskedForAgain) {
  std::string kept(126, 'x');
  WriteFile(kept, kEarlier);
  Start("nasa.txt");
  ASSERT_TRUE(tmux_->WaitForText("Enter output file name")) << tmux_->ScreenText();
  tmux_->LogOutput(dir_.path() + "/terminal.log");
  tmux_->Type(kept + "y\r");
  EXPECT_TRUE(tmux_->WaitForText(
      "Output file name is longer than 126 characters\nEnter output file name (default KEPC.NEW):"))
      << tmux_->ScreenText();
  // The pane's output reaches the log through a pipe, after the screen.
  EXPECT_TRUE(WaitUntil([] { return ReadFile("terminal.log").find('\a') != std::string::npos; },
                        seconds(5)));
  tmux_->Press("C-c");
  EXPECT_EQ(tmux_->WaitForExit(), 255) << tmux_->ScreenText();
  EXPECT_EQ(ReadFile(kept), kEarlier);
}

// Another run writing the old file over in place holds an exclusive lock on
// it: this run waits to load it, the screen shown, until the lock goes or a
// signal ends the wait.
TEST_F(FileChoiceTest, TheOldFileIsLoadedOnlyWhenNoWriterHoldsItsLock) {
  EXPECT_EQ(RunWithoutTerminal("nasa.txt reference.new KEPC.DAT", "\run"), 0);
  std::string updated = ReadFile("reference.new");
  WriteFile("KEPC.NEW", kEarlier);
  int writer = ::open("KEPC.DAT", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  for (bool released : {false, true}) {
    SCOPED_TRACE(released ? "the lock released" : "SIGTERM");
    Start("nasa.txt KEPC.NEW KEPC.DAT");
    int pid = WaitForPid();
    ASSERT_TRUE(tmux_->WaitForText(kQthPrompt)) << tmux_->ScreenText();
    tmux_->Press("Enter");
    EXPECT_TRUE(tmux_->WaitForText("Waiting for another run to finish with KEPC.DAT", seconds(5)))
        << tmux_->ScreenText();
    EXPECT_TRUE(tmux_->WaitForText("Old Keplerian file = KEPC.DAT")) << tmux_->ScreenText();
    if (!released) {
      Terminate(pid);
      EXPECT_EQ(ReadFile("KEPC.NEW"), kEarlier);
      continue;
    }
    ::close(writer);
    ASSERT_TRUE(tmux_->WaitForText(kModeQuestion)) << tmux_->ScreenText();
    tmux_->Type("un");
    EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->ScreenText();
    EXPECT_EQ(ReadFile("KEPC.NEW"), updated);
  }
}

}  // namespace
}  // namespace solvarra::testing
