#include "keplerian/slot_matching.h"

namespace solvarra::keplerian {

namespace {

bool IncludeIfUpdated(SlotTable& table, console::Display& display,
                      const FoundSatellite& satellite) {
  display.ListInputSatellite(satellite.name);
  for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
    if (SlotMatches(table, slot, satellite.catalog_number) && !table.IsRefreshed(slot)) {
      table.MarkRefreshed(slot);
      return true;
    }
  }
  return false;
}

}  // namespace

bool SlotMatches(const SlotTable& table, int slot, std::string_view catalog_number) {
  std::string_view key = table.CatalogKey(slot);
  // Every set of a large input is compared with all 14 keys; most differ in
  // their first character, so that is looked at before the whole key.
  if (key.size() != catalog_number.size()) return false;
  return key.empty() || (key[0] == catalog_number[0] && key == catalog_number);
}

bool ShouldIncludeSatellite(SlotTable& table, bool update_mode, console::Display& display,
                            const FoundSatellite& satellite) {
  if (update_mode) return IncludeIfUpdated(table, display, satellite);
  return display.AskToInclude(satellite.name);
}

SlotMatch FindSlotByCatalog(SlotTable& table, console::Display& display,
                            const FoundSatellite& satellite) {
  SlotMatch match{0, satellite.name};
  for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
    if (!SlotMatches(table, slot, satellite.catalog_number)) continue;
    display.HighlightSlot(slot, table.Line(1, slot));
    table.MarkRefreshed(slot);
    match = {slot, table.Line(1, slot)};
  }
  display.ListUpdatedSatellite(match.name_to_write);
  return match;
}

}  // namespace solvarra::keplerian
