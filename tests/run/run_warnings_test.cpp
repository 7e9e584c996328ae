// What a whole run warns of once the screen is given back, and the end of a
// run that runs out of memory: sessions over files in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "epoch/element_age.h"
#include "support/memory_session.h"

namespace solvarra::run {
namespace {

using end::EndKind;
using end::RunEnd;

// A two-line set for slot `slot` of the usual old file (catalog number
// 1000nU), with the epoch written as `epoch` (YYDDD.DDDDDDDD).
std::string SetFor(int slot, const std::string& epoch) {
  std::string catalog = std::to_string(10000 + slot);
  return testing::CrLf(
      {"SAT" + std::to_string(slot),
       "1 " + catalog + "U 74089B   " + epoch + " -.00000020  00000-0  15674-3 0  9997",
       "2 " + catalog + " 101.8485 300.5296 0012328 159.1313 299.7985 12.53643522104372"});
}

// The usual old file's slots carry the day count 293.5 of the QTH year 20.
const double kCarriedEpoch = *epoch::MomentOf(2020, 293.5);

class RunWarningsTest : public ::testing::Test {
 protected:
  std::vector<std::string> WarningsOf(const std::string& sets, const std::string& keys,
                                      std::optional<double> today) {
    session_.files().Put("elements.txt", sets);
    session_.today = today;
    RunEnd end = session_.RunWithFiles(keys);
    EXPECT_EQ(end.kind, EndKind::kNormal) << end.reason;
    return session_.state().warnings;
  }
  testing::MemorySession session_;
};

// Refreshed slots are as old as their set's own epoch; carried ones as
// their day count from the QTH year says.
TEST_F(RunWarningsTest, EverySlotsAgeIsToldFromWhatTheRunKnowsOfIt) {
  struct Case {
    const char* what;
    std::string sets;
    const char* keys;
    double today;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"all fresh", SetFor(1, "20299.50000000"), "un", kCarriedEpoch + 10, {}},
      {"one refreshed slot stale",
       SetFor(1, "20250.00000000") + SetFor(2, "20299.50000000"),
       "un",
       kCarriedEpoch + 6.5,
       {"1 of 14 satellites has elements more than 14 days old: SAT1 (50 days)"}},
      {"the carried slots grown old",
       SetFor(1, "20250.00000000") + SetFor(2, "20299.50000000"),
       "un",
       kCarriedEpoch + 26.5,
       {"14 of 14 satellites have elements more than 14 days old: SAT1 (70 days), SAT3 (26 days), "
        "SAT4 (26 days), SAT5 (26 days), SAT6 (26 days) and 9 more"}},
      // Its day count adds one year only (2021-01-10), the set is of 2025.
      {"a set years past the QTH year",
       SetFor(1, "25010.00000000"),
       "rny",
       *epoch::MomentOf(2025, 20.0),
       {"element sets of 2025 are 5 years past the QTH year 2020 of qthc.dat; their day counts "
        "add one year only"}},
      {"a reload of none", "", "rn", kCarriedEpoch + 1000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WarningsOf(c.sets, c.keys, c.today), c.warnings);
  }
  // A run whose clock is not known tells no age.
  EXPECT_EQ(WarningsOf(SetFor(1, "20250.00000000"), "un", std::nullopt),
            std::vector<std::string>{});
}

// The sets need not come in the order of their years: the warning is about
// the latest of them.
TEST_F(RunWarningsTest, TheStaleQthYearIsToldFromTheLatestSetNotTheLastOne) {
  std::string sets = SetFor(1, "25010.00000000") + SetFor(2, "21010.00000000");
  EXPECT_EQ(WarningsOf(sets, "un", std::nullopt),
            (std::vector<std::string>{"element sets of 2025 are 5 years past the QTH year 2020 "
                                      "of qthc.dat; their day counts add one year only"}));
}

// Memory that runs out in the middle of the input ends the run as a file
// error does: the system's report, nothing written.
TEST_F(RunWarningsTest, MemoryThatRunsOutEndsTheRunWithTheIoErrorReport) {
  session_.files().Put("KEPC.NEW", "earlier");
  session_.files().Put("elements.txt", SetFor(1, "20250.00000000") + SetFor(2, "20250.0000000"));
  session_.files().read_size = 100;
  session_.files().Fail(testing::Fault(testing::FileOperation::kRead, testing::OutOfMemory())
                            .OnFile("elements.txt")
                            .Nth(2)
                            .OutOfMemory());
  RunEnd end = session_.RunWithFiles("un");
  EXPECT_EQ(end.kind, EndKind::kIoError);
  EXPECT_EQ(end.ExitStatus(), 12);
  EXPECT_EQ(end::IoErrorReport(end.error, end.location),
            "Runtime error 012 at allocate memory: Cannot allocate memory.\n");
  EXPECT_EQ(session_.files().Contents("KEPC.NEW"), "earlier");
  EXPECT_NE(session_.files().journal().IndexOf("discard KEPC.NEW"), -1);
  EXPECT_EQ(session_.files().journal().IndexOf("commit KEPC.NEW"), -1);
}

}  // namespace
}  // namespace solvarra::run
