#include "keplerian/slot_matching.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/recording_display.h"

namespace solvarra::keplerian {
namespace {

using testing::RecordingDisplay;

// A table whose slot n has the name SATn and the given line 2.
SlotTable TableWithCatalogLines(const std::vector<std::string>& catalog_lines) {
  SlotLines lines;
  // Slots are numbered from 1 and the array from 0, so index 0 becomes SAT1. Slots beyond the
  // given lines get a name only.
  for (std::size_t index = 0; index < lines.size(); ++index) {
    lines[index][0] = std::string_view("SAT" + std::to_string(index + 1));
    if (index < catalog_lines.size()) lines[index][1] = std::string_view(catalog_lines[index]);
  }
  return SlotTable(lines);
}

TEST(SlotMatchesTest, TheCatalogKeyMustEqualTheNumberInLengthAndBytes) {
  struct Case {
    const char* line2;
    const char* catalog_number;
    bool matches;
  };
  const Case cases[] = {
      {"07530U", "07530", true},    // the key is the first five characters
      {"07530U", "0753", false},    // a shorter number is no match
      {"07530U", "07530U", false},  // nor a longer one
      {"07530U", "17530", false},
      {"07530U", "07531", false},
      {"123", "123", true},  // a short line 2 is its own key
      {"123", "12345", false},
      {"", "07530", false},  // an empty slot of a short old file matches nothing
      {"", "", true},
  };
  for (const Case& c : cases) {
    // A fresh table for each case, because a match in update mode marks the slot and would use it
    // up for the next one.
    SlotTable table = TableWithCatalogLines({c.line2});
    RecordingDisplay display;
    EXPECT_EQ(ShouldIncludeSatellite(table, RunMode::kUpdate, display, {"SET", c.catalog_number}),
              c.matches)
        << '"' << c.line2 << "\" against \"" << c.catalog_number << '"';
  }
}

// The one-bit filter in front of the 14 comparisons may let a set through
// that matches no slot, but must never turn away one that matches.
TEST(SlotMatchesTest, TheCatalogFilterNeverTurnsAwayAMatchingKey) {
  std::mt19937 random(20261225);
  // Lengths from 0 to 6 give lines shorter than the five-character key, equal to it and longer.
  std::uniform_int_distribution<int> length(0, 6), byte(32, 255);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> lines;
    for (int slot = 0; slot < kSlotsPerFile; ++slot) {
      std::string line(static_cast<std::size_t>(length(random)), ' ');
      // Values above 127 turn negative where char is signed, so the filter is also tried with
      // bytes that could sign-extend.
      for (char& c : line) c = static_cast<char>(byte(random));
      lines.push_back(line);
    }
    SlotTable table = TableWithCatalogLines(lines);
    for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
      std::string key = lines[slot - 1].substr(0, kCatalogKeyLength);
      ASSERT_TRUE(table.MayMatchSomeSlot(CatalogWord(std::string_view(key)))) << key;
      RecordingDisplay display;
      // One table serves the whole round, so a slot that an earlier lookup has marked must still
      // be found.
      SlotMatch match = FindSlotByCatalog(table, display, {"SET", std::string_view(key)});
      // Keys can repeat, above all the empty one, whose length comes up for about one line in
      // seven. The last matching slot wins, so the result may lie after this slot but not before
      // it.
      EXPECT_GE(match.slot, slot);
    }
  }
}

TEST(SlotMatchingTest, AnUpdateRefreshesEachMatchingOldSlotOnce) {
  SlotTable table = TableWithCatalogLines({"11111U", "22222U", "11111U"});
  RecordingDisplay display;
  FoundSatellite first{"FIRST", "11111"};
  // Slots 1 and 3 share the key 11111. The first call takes slot 1, the second passes over it as
  // refreshed and takes slot 3, and the third finds none left.
  EXPECT_TRUE(ShouldIncludeSatellite(table, RunMode::kUpdate, display, first));
  EXPECT_TRUE(table.IsRefreshed(1));
  EXPECT_FALSE(table.IsRefreshed(3));
  // The second old copy.
  EXPECT_TRUE(ShouldIncludeSatellite(table, RunMode::kUpdate, display, first));
  EXPECT_FALSE(ShouldIncludeSatellite(table, RunMode::kUpdate, display, first));
  EXPECT_FALSE(ShouldIncludeSatellite(table, RunMode::kUpdate, display, {"NEW", "99999"}));
  // Every satellite looked at is listed, taken or not; nothing is asked.
  EXPECT_EQ(display.calls, (std::vector<std::string>{"input: FIRST", "input: FIRST", "input: FIRST",
                                                     "input: NEW"}));
}

TEST(SlotMatchingTest, AReloadAsksAndMarksNothing) {
  SlotTable table = TableWithCatalogLines({"11111U"});
  RecordingDisplay display;
  display.answer = true;
  EXPECT_TRUE(ShouldIncludeSatellite(table, RunMode::kReload, display, {"FIRST", "11111"}));
  // The slot's key equals the satellite's number, so the missing mark shows that a reload leaves
  // the table alone.
  EXPECT_FALSE(table.IsRefreshed(1));
  EXPECT_EQ(display.calls, std::vector<std::string>{"ask: FIRST"});
}

TEST(SlotMatchingTest, TheLastMatchingSlotGivesTheNameAndEveryMatchIsHighlighted) {
  SlotTable table = TableWithCatalogLines({"11111U", "22222U", "11111U"});
  RecordingDisplay display;
  // Unlike ShouldIncludeSatellite, which takes one slot a call, this lookup goes on after a match:
  // slots 1 and 3 are both marked, and the later one gives the number and the name.
  SlotMatch match = FindSlotByCatalog(table, display, {"INPUT NAME", "11111"});
  EXPECT_EQ(match.slot, 3);
  EXPECT_EQ(match.name_to_write, "SAT3");
  EXPECT_TRUE(table.IsRefreshed(1));
  EXPECT_TRUE(table.IsRefreshed(3));
  EXPECT_FALSE(table.IsRefreshed(2));
  EXPECT_EQ(display.calls,
            (std::vector<std::string>{"slot 1: SAT1", "slot 3: SAT3", "updated: SAT3"}));

  RecordingDisplay none;
  // Slot 0 means no match, and the name falls back to the input's own. The new display keeps the
  // earlier calls out of this log.
  SlotMatch no_match = FindSlotByCatalog(table, none, {"INPUT NAME", "99999"});
  EXPECT_EQ(no_match.slot, 0);
  EXPECT_EQ(no_match.name_to_write, "INPUT NAME");
  EXPECT_EQ(none.calls, std::vector<std::string>{"updated: INPUT NAME"});
}

// A satellite that cannot be written is listed as any unmatched one in an
// update, and in a reload named on a line of its own without a question.
TEST(SlotMatchingTest, ASatelliteThatCannotBeWrittenIsNeverAskedAbout) {
  FoundSatellite satellite{"NEW SAT   ", "340000"};
  RecordingDisplay update;
  PassOverSatellite(RunMode::kUpdate, update, satellite, "Not offered");
  EXPECT_EQ(update.calls, std::vector<std::string>{"input: NEW SAT   "});
  RecordingDisplay reload;
  reload.answer = true;
  PassOverSatellite(RunMode::kReload, reload, satellite, "Not offered");
  EXPECT_EQ(reload.calls, std::vector<std::string>{"not offered: Not offered: NEW SAT"});
}

}  // namespace
}  // namespace solvarra::keplerian
