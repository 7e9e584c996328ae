// Runs of the real binary at once on one file: a run whose output is its old
// file takes its turn, so that a second one builds on the first one's file;
// a run that waits for another says so, and one that nobody watches gives
// up at its limit. A lock call that fails is reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/disk_session.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

using std::chrono::seconds;

constexpr const char* kWaitMessage = "Waiting for another run to finish with KEPC.DAT";

class RunsAtOnceTest : public ::testing::Test {
 protected:
  RunsAtOnceTest() { CopyExampleFiles(); }
  static std::string Program(const std::string& arguments) {
    return Quoted(kBinary) + " " + arguments;
  }
  // Whether another process holds a lock on KEPC.DAT.
  static bool HeldByAnother() {
    int fd = ::open("KEPC.DAT", O_RDONLY | O_CLOEXEC);
    bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }
  TempDir dir_;
};

// Run A updates KEPC.DAT from a slow download; run B, started meanwhile on
// the same file, waits before it reads it, the wait on its screen, and
// updates the file A left: both refreshes are kept, as if they had run one
// after the other.
TEST_F(RunsAtOnceTest, TwoUpdatesOfOneFileKeepBothRefreshes) {
  WriteFile("reference.dat", ReadFile("KEPC.DAT"));
  ASSERT_EQ(RunWithoutTerminal(dir_.path(), "-u - reference.dat reference.dat", "", "",
                               "< nasa.txt > screen.txt"),
            0);
  ASSERT_EQ(RunWithoutTerminal(dir_.path(), "-u amsat.txt reference.dat reference.dat", ""), 0);
  ASSERT_EQ(::mkfifo("download", 0600), 0);
  std::string run_a = "cd " + Quoted(dir_.path()) + " && (setsid -w " +
                      Program("-u - KEPC.DAT KEPC.DAT") +
                      " < download > screen-a.txt 2> errors-a.txt; echo $? > status-a) &";
  ASSERT_EQ(std::system(run_a.c_str()), 0);
  int download = ::open("download", O_WRONLY | O_CLOEXEC);  // once A's shell opens it
  ASSERT_GE(download, 0);
  ASSERT_TRUE(WaitUntil(HeldByAnother, seconds(10)));  // A's turn, taken before it reads

  TmuxSession run_b(dir_.path(), Program("-u amsat.txt KEPC.DAT KEPC.DAT"));
  EXPECT_TRUE(run_b.WaitForText(kWaitMessage, seconds(10))) << run_b.ScreenText();
  std::string sets = ReadFile("nasa.txt");
  ASSERT_EQ(::write(download, sets.data(), sets.size()), static_cast<ssize_t>(sets.size()));
  ::close(download);
  ASSERT_TRUE(WaitUntil([] { return ReadFile("status-a").ends_with("\n"); }, seconds(20)));
  EXPECT_EQ(ReadFile("status-a"), "0\n") << ReadFile("errors-a.txt");
  EXPECT_EQ(run_b.WaitForExit(), 0) << run_b.ScreenText();
  EXPECT_TRUE(ReadFile("KEPC.DAT") == ReadFile("reference.dat"));
  EXPECT_TRUE(TemporaryFiles(dir_.path(), ".KEPC.").empty());
}

// Another run holds the file. A run by hand waits, the wait on its screen,
// until Ctrl-C ends it; a run without a terminal gives up at its limit
// (shortened here) with 75 and one reason line. Neither writes a byte.
TEST_F(RunsAtOnceTest, AWaitForAnotherRunEndsByCtrlCOrAtItsLimitWithNothingWritten) {
  std::string earlier = ReadFile("KEPC.DAT");
  int other_run = ::open("KEPC.DAT", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other_run, LOCK_EX), 0);
  {
    TmuxSession by_hand(dir_.path(), Program("nasa.txt KEPC.DAT KEPC.DAT"));
    ASSERT_TRUE(by_hand.WaitForText("Enter QTH file name")) << by_hand.ScreenText();
    by_hand.Press("Enter");
    ASSERT_TRUE(by_hand.WaitForText(kWaitMessage, seconds(10))) << by_hand.ScreenText();
    by_hand.Press("C-c");
    EXPECT_EQ(by_hand.WaitForExit(), 255) << by_hand.ScreenText();
  }
  EXPECT_EQ(RunWithoutTerminal(dir_.path(), "-u nasa.txt KEPC.DAT KEPC.DAT", "",
                               "env SOLVARRA_TEST_LOCK_WAIT_MS=1000"),
            75);
  EXPECT_EQ(ReadFile("errors.txt"),
            "solvarra: another run still holds KEPC.DAT after 1 s; nothing written\n");
  EXPECT_NE(ReadFile("screen.txt").find(kWaitMessage), std::string::npos);
  ::close(other_run);
  EXPECT_TRUE(ReadFile("KEPC.DAT") == earlier);
  EXPECT_TRUE(TemporaryFiles(dir_.path(), ".KEPC.").empty());
}

// A lock that fails (as on a network file system that lost its server) is
// an I/O error: the turn of a run whose output is its old file, and the
// shared lock the old file is read under.
TEST_F(RunsAtOnceTest, AFailingLockCallIsReportedWithNothingWritten) {
  std::string earlier = ReadFile("KEPC.DAT");
  WriteFile("KEPC.NEW", "EARLIER FILE\r\n");
  for (const char* output : {"KEPC.DAT", "KEPC.NEW"}) {
    SCOPED_TRACE(output);
    EXPECT_EQ(
        RunWithoutTerminal(dir_.path(), std::string("-u nasa.txt ") + output + " KEPC.DAT", "",
                           "env ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null "
                           "-e inject=flock:error=EIO"),
        5);
    EXPECT_EQ(ReadFile("errors.txt"), "Runtime error 005 at lock KEPC.DAT: Input/output error.\n");
    EXPECT_TRUE(ReadFile("KEPC.DAT") == earlier);
    EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER FILE\r\n");
  }
}

}  // namespace
}  // namespace solvarra::testing
