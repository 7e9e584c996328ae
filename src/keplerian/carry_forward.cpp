/*
 * Picks the old slots to keep before writing any of them, so the refreshed flags must be final
 * when CarryForwardSlots is called.
 */
#include "keplerian/carry_forward.h"

namespace solvarra::keplerian {

std::vector<int> SlotsToCarry(const SlotTable& table, int free_slots) {
  std::vector<int> slots;
  // The free-slot test stops the scan at once when the count is zero or negative.
  for (int slot = 1; free_slots > static_cast<int>(slots.size()) && slot <= kSlotsPerFile; ++slot) {
    if (!table.IsFillerSlot(slot) && !table.IsRefreshed(slot)) slots.push_back(slot);
  }
  return slots;
}

int CarryForwardSlots(const SlotTable& table, int free_slots, report::Display& display,
                      text::LineSink& output) {
  for (int slot : SlotsToCarry(table, free_slots)) {
    display.ListCarriedSatellite(table.Line(1, slot));
    display.ShowFreeSlots(--free_slots);
    for (int line = 1; line <= kLinesPerRecord; ++line) output.WriteLine(table.Line(line, slot));
  }
  return free_slots;
}

}  // namespace solvarra::keplerian
