#include "keplerian/slot_matching.h"

#include "console/window_state.h"
#include "text/text_operations.h"

namespace solvarra::keplerian {

namespace {

using console::kCyan;
using console::kYellow;
using console::RestoreWindowState;
using console::SaveWindowState;

constexpr std::size_t kListedNameLength = 40;

char UpperCase(char key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 32) : key; }

bool AskToInclude(run::RunState& state, const text::ShortString& name) {
  console::Console& console = state.console;
  text::ShortString shown = name;
  text::TrimTrailingBlanks(shown);
  RestoreWindowState(console, state.areas.prompt_panel);
  console.SetTextColour(kCyan);
  console.Write("Include satellite " + shown.str() + "? ");
  console.SetTextColour(kYellow);
  char key = static_cast<char>(console.ReadKey());
  console.WriteLine(std::string_view(&key, 1));
  console.SetTextColour(kCyan);
  SaveWindowState(console, state.areas.prompt_panel);
  return UpperCase(key) == 'Y';
}

bool IncludeIfUpdated(run::RunState& state, const text::ShortString& name) {
  console::Console& console = state.console;
  RestoreWindowState(console, state.areas.prompt_panel);
  text::TrimTrailingBlanks(state.line_buffer);
  console.WriteLine(name.view().substr(0, kListedNameLength));
  SaveWindowState(console, state.areas.prompt_panel);
  SlotTable& table = state.slot_table;
  for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
    if (SlotMatches(table, slot, state.catalog_number) && !table.IsRefreshed(slot)) {
      table.MarkRefreshed(slot);
      return true;
    }
  }
  return false;
}

// Shows every matching slot in yellow; the last one gives the name and the
// retained lines.
void HighlightMatchingSlots(run::RunState& state) {
  console::Console& console = state.console;
  SlotTable& table = state.slot_table;
  for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
    if (!SlotMatches(table, slot, state.catalog_number)) continue;
    console.MoveCursor(1, slot);
    console.SetTextColour(kYellow);
    console.WriteLine(table.Line(1, slot));
    console.SetTextColour(kCyan);
    table.MarkRefreshed(slot);
    state.matched_slot = slot;
    state.name_to_write = table.Line(1, slot);
  }
}

}  // namespace

bool SlotMatches(const SlotTable& table, int slot, std::string_view catalog_number) {
  std::string_view key = table.CatalogKey(slot);
  // Every set of a large input is compared with all 14 keys; most differ in
  // their first character, so that is looked at before the whole key.
  if (key.size() != catalog_number.size()) return false;
  return key.empty() || (key[0] == catalog_number[0] && key == catalog_number);
}

bool ShouldIncludeSatellite(run::RunState& state, const text::ShortString& name) {
  return state.update_mode ? IncludeIfUpdated(state, name) : AskToInclude(state, name);
}

void FindSlotByCatalog(run::RunState& state) {
  console::Console& console = state.console;
  state.matched_slot = 0;
  int prompt_row = console.CursorRow();
  RestoreWindowState(console, state.areas.list);
  state.name_to_write = state.satellite_name;
  HighlightMatchingSlots(state);
  SaveWindowState(console, state.areas.list);
  RestoreWindowState(console, state.areas.updated_column);
  console.MoveCursor(1, state.updated_row);
  console.WriteLine(state.name_to_write);
  ++state.updated_row;
  SaveWindowState(console, state.areas.updated_column);
  RestoreWindowState(console, state.areas.prompt_panel);
  console.MoveCursor(1, prompt_row);
}

}  // namespace solvarra::keplerian
