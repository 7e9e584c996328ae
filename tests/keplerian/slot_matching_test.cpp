#include "keplerian/slot_matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvarra::keplerian {
namespace {

// Records what the selection shows, one entry per call.
class RecordingDisplay final : public console::Display {
 public:
  void ListOldSatellite(std::string_view name) override { Log("old", name); }
  bool AskToInclude(std::string_view name) override {
    Log("ask", name);
    return answer;
  }
  void ListInputSatellite(const text::ShortString& name) override { Log("input", name); }
  void HighlightSlot(int slot, std::string_view name) override {
    Log("slot " + std::to_string(slot), name);
  }
  void ListUpdatedSatellite(std::string_view name) override { Log("updated", name); }
  void ListCarriedSatellite(std::string_view name) override { Log("carried", name); }
  void ShowFreeSlots(int count) override { Log("free", std::to_string(count)); }
  void ShowInvalidData(std::string_view line) override { Log("invalid", line); }
  void ShowDataError(std::string_view line) override { Log("error", line); }

  std::vector<std::string> calls;
  bool answer = false;

 private:
  void Log(const std::string& what, std::string_view text) {
    calls.push_back(what + ": " + std::string(text));
  }
};

// A table whose slot n has the name SATn and the given line 2.
SlotTable TableWithCatalogLines(const std::vector<std::string>& catalog_lines) {
  SlotTable table;
  for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
    table.Line(1, slot) = std::string_view("SAT" + std::to_string(slot));
    std::size_t index = static_cast<std::size_t>(slot - 1);
    if (index < catalog_lines.size()) table.Line(2, slot) = std::string_view(catalog_lines[index]);
    table.update_flags[index] = 'N';
  }
  table.IndexCatalogKeys();
  return table;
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
    SlotTable table = TableWithCatalogLines({c.line2});
    EXPECT_EQ(SlotMatches(table, 1, c.catalog_number), c.matches)
        << '"' << c.line2 << "\" against \"" << c.catalog_number << '"';
  }
}

TEST(SlotMatchingTest, AnUpdateRefreshesEachMatchingOldSlotOnce) {
  SlotTable table = TableWithCatalogLines({"11111U", "22222U", "11111U"});
  RecordingDisplay display;
  FoundSatellite first{"FIRST", "11111"};
  EXPECT_TRUE(ShouldIncludeSatellite(table, true, display, first));
  EXPECT_TRUE(table.IsRefreshed(1));
  EXPECT_FALSE(table.IsRefreshed(3));
  EXPECT_TRUE(ShouldIncludeSatellite(table, true, display, first));  // the second old copy
  EXPECT_FALSE(ShouldIncludeSatellite(table, true, display, first));
  EXPECT_FALSE(ShouldIncludeSatellite(table, true, display, {"NEW", "99999"}));
  // Every satellite looked at is listed, taken or not; nothing is asked.
  EXPECT_EQ(display.calls, (std::vector<std::string>{"input: FIRST", "input: FIRST",
                                                     "input: FIRST", "input: NEW"}));
}

TEST(SlotMatchingTest, AReloadAsksAndMarksNothing) {
  SlotTable table = TableWithCatalogLines({"11111U"});
  RecordingDisplay display;
  display.answer = true;
  EXPECT_TRUE(ShouldIncludeSatellite(table, false, display, {"FIRST", "11111"}));
  EXPECT_FALSE(table.IsRefreshed(1));
  EXPECT_EQ(display.calls, std::vector<std::string>{"ask: FIRST"});
}

TEST(SlotMatchingTest, TheLastMatchingSlotGivesTheNameAndEveryMatchIsHighlighted) {
  SlotTable table = TableWithCatalogLines({"11111U", "22222U", "11111U"});
  RecordingDisplay display;
  SlotMatch match = FindSlotByCatalog(table, display, {"INPUT NAME", "11111"});
  EXPECT_EQ(match.slot, 3);
  EXPECT_EQ(match.name_to_write, "SAT3");
  EXPECT_TRUE(table.IsRefreshed(1));
  EXPECT_TRUE(table.IsRefreshed(3));
  EXPECT_FALSE(table.IsRefreshed(2));
  EXPECT_EQ(display.calls,
            (std::vector<std::string>{"slot 1: SAT1", "slot 3: SAT3", "updated: SAT3"}));

  RecordingDisplay none;
  SlotMatch no_match = FindSlotByCatalog(table, none, {"INPUT NAME", "99999"});
  EXPECT_EQ(no_match.slot, 0);
  EXPECT_EQ(no_match.name_to_write, "INPUT NAME");
  EXPECT_EQ(none.calls, std::vector<std::string>{"updated: INPUT NAME"});
}

}  // namespace
}  // namespace solvarra::keplerian
