// Runs of solvarra.exe at once on one file under Wine: two names of the file
// (one through a directory link) take one turn, a run that waits says so,
// and one without a console gives up at its limit with 75, nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/keplerian_records.h"
#include "wine_runs.h"

namespace solvarra::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr const char* kWaitMessage = "Waiting for another run to finish with";

// Run A updates KEPC.DAT from a slow download and holds the file while it
// waits for the sets; it is written to `download` once this returns.
// Returns the descriptor that feeds it.
int StartSlowUpdate(const std::string& dir) {
  EXPECT_EQ(::mkfifo("download", 0600), 0);
  std::string run_a = "cd " + Quoted(dir) + " && (setsid -w " +
                      ProgramCommand(Program::kWindows, "-u - KEPC.DAT KEPC.DAT") +
                      " < download > screen-a.txt 2> errors-a.txt; echo $? > status-a) &";
  EXPECT_EQ(std::system(run_a.c_str()), 0);
  return ::open("download", O_WRONLY | O_CLOEXEC);  // once A's shell opens it
}

void FinishSlowUpdate(int download) {
  std::string sets = ReadFile("nasa.txt");
  EXPECT_EQ(::write(download, sets.data(), sets.size()), static_cast<ssize_t>(sets.size()));
  ::close(download);
  EXPECT_TRUE(WaitUntil([] { return ReadFile("status-a").ends_with("\n"); }, seconds(60)));
}

// B names the file through a link to its directory: the final path's lock
// is the one A holds, so B waits for A, its wait on the screen, and then
// updates A's file, both refreshes kept.
TEST(WindowsRunsAtOnceTest, TwoNamesOfOneFileTakeOneTurn) {
  std::string in_turn;
  {
    TempDir reference;
    CopyExampleFiles();
    for (const char* input : {"nasa.txt", "amsat.txt"}) {
      CommandOutput(
          ProgramCommand(Program::kPosix, std::string("-u ") + input + " KEPC.DAT KEPC.DAT") +
          " </dev/null >/dev/null 2>&1; echo");
    }
    in_turn = ReadFile("KEPC.DAT");
  }
  TempDir dir;
  CopyExampleFiles();
  fs::create_directory_symlink(".", "linked");
  int download = StartSlowUpdate(dir.path());
  ASSERT_GE(download, 0);
  TmuxSession run_b(dir.path(), ProgramCommand(Program::kWindows,
                                               "-u amsat.txt linked/KEPC.DAT linked/KEPC.DAT"));
  EXPECT_TRUE(run_b.WaitForText(kWaitMessage, seconds(60))) << run_b.ScreenText();
  FinishSlowUpdate(download);
  EXPECT_EQ(ReadFile("status-a"), "0\n") << ReadFile("errors-a.txt");
  EXPECT_EQ(run_b.WaitForExit(kWineStepLimit), 0) << run_b.ScreenText();
  EXPECT_TRUE(ReadFile("KEPC.DAT") == in_turn);
}

// A run without a console waits for A at most its limit (shortened here),
// then ends with 75 and one reason line; A's update goes through after.
TEST(WindowsRunsAtOnceTest, ARunWithoutAConsoleGivesUpAtItsLimitWithNothingWritten) {
  TempDir dir;
  CopyExampleFiles();
  std::string earlier = ReadFile("KEPC.DAT");
  int download = StartSlowUpdate(dir.path());
  ASSERT_GE(download, 0);
  // A's temporary file stands once A holds the file's lock.
  ASSERT_TRUE(WaitUntil(
      [] {
        for (const auto& entry : fs::directory_iterator(".")) {
          if (entry.path().filename().string().starts_with(".KEPC.DAT.")) return true;
        }
        return false;
      },
      seconds(60)));
  std::string status =
      CommandOutput("setsid -w env SOLVARRA_TEST_LOCK_WAIT_MS=1000 " +
                    ProgramCommand(Program::kWindows, "-u amsat.txt KEPC.DAT KEPC.DAT") +
                    " </dev/null >screen-b.txt 2>errors-b.txt; echo $?");
  EXPECT_EQ(status, "75\n");
  EXPECT_EQ(ReadFile("errors-b.txt"),
            "solvarra: another run still holds KEPC.DAT after 1 s; nothing written\r\n");
  EXPECT_TRUE(ReadFile("KEPC.DAT") == earlier);
  FinishSlowUpdate(download);
  EXPECT_EQ(ReadFile("status-a"), "0\n") << ReadFile("errors-a.txt");
  EXPECT_EQ(SplitCrLf(ReadFile("KEPC.DAT")).size(), 15u * 17u);
}

}  // namespace
}  // namespace solvarra::testing
