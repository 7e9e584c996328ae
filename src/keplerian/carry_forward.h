// Keeping the old satellites that the input did not refresh.
#pragma once

#include "keplerian/slot_table.h"
#include "report/display.h"
#include "text/line_sink.h"

namespace solvarra::keplerian {

// Writes every old slot that is neither a filler slot nor refreshed, in slot
// order and unchanged, while free slots remain, and lists each name as
// carried. Returns the free slots left.
int CarryForwardSlots(const SlotTable& table, int free_slots, report::Display& display,
                      text::LineSink& output);

}  // namespace solvarra::keplerian
