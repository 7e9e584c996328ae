// Keeping the old satellites that the input did not refresh.
#pragma once

#include <vector>

#include "keplerian/slot_table.h"
#include "report/display.h"
#include "text/line_sink.h"

namespace solvarra::keplerian {

// The old slots that CarryForwardSlots writes with `free_slots` left: each
// that is neither a filler slot nor refreshed, in slot order, while free
// slots remain.
std::vector<int> SlotsToCarry(const SlotTable& table, int free_slots);

// Writes the SlotsToCarry unchanged and lists each name as carried. Returns
// the free slots left.
int CarryForwardSlots(const SlotTable& table, int free_slots, report::Display& display,
                      text::LineSink& output);

}  // namespace solvarra::keplerian
