/*
 * Decides which input satellites enter the new file and ties each taken one to old slots by
 * catalog number. An update answers from the slot table, a reload through the display. Both share
 * the table's refreshed flags, and a slot left unmarked remains a candidate for carrying forward.
 */
#include "keplerian/slot_matching.h"

#include <string>

#include "text/text_operations.h"

namespace solvarra::keplerian {

namespace {

bool Matches(const SlotTable& table, int slot, std::uint64_t catalog_word) {
  return table.CatalogKeyWord(slot) == catalog_word;
}

bool IncludeIfUpdated(SlotTable& table, report::Display& display, const FoundSatellite& satellite) {
  display.ListInputSatellite(satellite.name);
  std::uint64_t catalog_word = CatalogWord(satellite.catalog_number);
  // Different words can share a bit, so a true answer still needs the exact comparison below.
  if (!table.MayMatchSomeSlot(catalog_word)) return false;
  for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
    // A second set for the same satellite finds its slot marked and is refused, unless another
    // unmarked slot has the same key.
    if (Matches(table, slot, catalog_word) && !table.IsRefreshed(slot)) {
      table.MarkRefreshed(slot);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ShouldIncludeSatellite(SlotTable& table, RunMode mode, report::Display& display,
                            const FoundSatellite& satellite) {
  if (mode == RunMode::kUpdate) return IncludeIfUpdated(table, display, satellite);
  return display.AskToInclude(satellite.name);
}

void PassOverSatellite(RunMode mode, report::Display& display, const FoundSatellite& satellite,
                       std::string_view reason) {
  if (mode == RunMode::kUpdate) {
    display.ListInputSatellite(satellite.name);
    return;
  }
  text::ShortString name = satellite.name;
  text::TrimTrailingBlanks(name);
  std::string line(reason);
  line += ": ";
  line += name.view();
  display.ShowNotOffered(line);
}

SlotMatch FindSlotByCatalog(SlotTable& table, report::Display& display,
                            const FoundSatellite& satellite) {
  SlotMatch match{0, satellite.name};
  std::uint64_t catalog_word = CatalogWord(satellite.catalog_number);
  for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
    // The refreshed flag is not tested here, since ShouldIncludeSatellite may already have marked
    // this slot.
    if (!Matches(table, slot, catalog_word)) continue;
    display.HighlightSlot(slot, table.Line(1, slot));
    table.MarkRefreshed(slot);
    // Later matches overwrite earlier ones: if slots 3 and 9 match, both are marked and 9 is
    // returned.
    match = {slot, table.Line(1, slot)};
  }
  display.ListUpdatedSatellite(match.name_to_write);
  return match;
}

}  // namespace solvarra::keplerian
