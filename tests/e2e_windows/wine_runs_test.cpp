// The runs in a window themselves (wine_runs.h): a run that never reaches
// the prompt a key waits for fails where it stopped, rather than being
// typed at blindly and failing later for a reason it never had; and Wine
// starts the program in a layout that leaves room for what it must map.
#include "wine_runs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace solvarra::testing {
namespace {

TEST(WineRunsTest, APromptThatNeverShowsFailsTheRunThereAndNoKeyIsTyped) {
  // The run waits at the QTH question, which is not what the key waits for.
  Scenario stuck{"stuck", "nasa.txt KEPC.NEW KEPC.DAT", {After("no such prompt", Typed("q"))}};
  RunResult run;
  EXPECT_NONFATAL_FAILURE(run = RunInWindow(Program::kPosix, stuck, std::chrono::seconds(2)),
                          "stuck: the window did not show \"no such prompt\" within 2 s");
  // Q was never typed: the run still waited when its window closed, and the
  // earlier output is as it was.
  EXPECT_FALSE(run.status.has_value());
  EXPECT_EQ(run.files["KEPC.NEW"], ReadFile(kExamples + "/KEPC.DAT"));
}

// Randomised, the heap of Wine's loader now and then covers the page that
// Wine maps for every Windows process, and Wine ends at once with status 1.
TEST(WineRunsTest, WineStartsTheProgramWithoutAddressRandomisation) {
  constexpr unsigned long kAddressNoRandomize = 0x0040000;  // ADDR_NO_RANDOMIZE of personality(2)
  TempDir dir;
  CopyExampleFiles();
  TmuxSession session(dir.path(), ProgramCommand(Program::kWindows, "nasa.txt KEPC.NEW KEPC.DAT"));
  ASSERT_TRUE(session.WaitForText("QTH", kWineStepLimit)) << session.WindowText();
  std::string pid =
      CommandOutput("ps -t " + Quoted(session.PaneTty()) +
                    " -o pid=,args= | awk '$2 ~ /solvarra[.]exe$/ { print $1; exit }'");
  ASSERT_FALSE(pid.empty()) << ProcessesOn(session.PaneTty());
  std::string personality = ReadFile("/proc/" + std::to_string(std::stoi(pid)) + "/personality");
  EXPECT_NE(std::stoul(personality, nullptr, 16) & kAddressNoRandomize, 0u) << personality;
}

}  // namespace
}  // namespace solvarra::testing
