/*
 * Fills the remaining free slots with old records, lowest slot first, so when room runs out the
 * highest-numbered candidates are left out.
 */
#include "keplerian/carry_forward.h"

namespace solvarra::keplerian {

int CarryForwardSlots(const SlotTable& table, int free_slots, report::Display& display,
                      text::LineSink& output) {
  for (int slot = 1; free_slots > 0 && slot <= kSlotsPerFile; ++slot) {
    // A skipped slot uses up no free slot.
    if (table.IsFillerSlot(slot) || table.IsRefreshed(slot)) continue;
    display.ListCarriedSatellite(table.Line(1, slot));
    display.ShowFreeSlots(--free_slots);
    for (int line = 1; line <= kLinesPerRecord; ++line) output.WriteLine(table.Line(line, slot));
  }
  return free_slots;
}

}  // namespace solvarra::keplerian
