// The runs in a window themselves (wine_runs.h): a run that never reaches
// the prompt a key waits for fails where it stopped, rather than being
// typed at blindly and failing later for a reason it never had.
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

}  // namespace
}  // namespace solvarra::testing
