#include "keplerian/carry_forward.h"

#include "console/window_state.h"

namespace solvarra::keplerian {

namespace {

using console::RestoreWindowState;
using console::SaveWindowState;

void ListCarriedName(run::RunState& state, const text::ShortString& name) {
  console::Areas& areas = state.areas;
  SaveWindowState(state.console, areas.saved);
  RestoreWindowState(state.console, areas.updated_column);
  state.console.SetTextColour(console::kCyan);
  state.console.MoveCursor(1, state.updated_row);
  state.console.WriteLine(name);
  ++state.updated_row;
  SaveWindowState(state.console, areas.updated_column);
  RestoreWindowState(state.console, areas.saved);
}

}  // namespace

void CarryForwardSlots(run::RunState& state) {
  const SlotTable& table = state.slot_table;
  for (int slot = 1; state.free_slots > 0 && slot <= kSlotsPerFile; ++slot) {
    if (table.IsFillerSlot(slot) || table.IsRefreshed(slot)) continue;
    ListCarriedName(state, table.Line(1, slot));
    --state.free_slots;
    console::ShowFreeSlots(state.console, state.areas, state.free_slots);
    for (int line = 1; line <= kLinesPerRecord; ++line) {
      state.output_file.WriteLine(table.Line(line, slot));
    }
  }
}

}  // namespace solvarra::keplerian
