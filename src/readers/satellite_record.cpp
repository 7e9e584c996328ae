#include "readers/satellite_record.h"

#include "console/window_state.h"
#include "epoch/epoch_rebase.h"
#include "keplerian/slot_matching.h"
#include "run/run_end.h"
#include "text/format_fixed.h"
#include "text/parse_real.h"

namespace solvarra::readers {

namespace {

// The retained line written when no old slot matched.
std::string_view DefaultRetainedLine(int line) {
  switch (line) {
    case 11: return "145.0";
    case 12: return "0.00000000";
    case 13: return "180.00000000";
    case 15: return "XXXXXXX";
    default: return "1";  // lines 16 and 17
  }
}

void WriteRetainedLines(run::RunState& state, int first, int last) {
  for (int line = first; line <= last; ++line) {
    std::string_view text = state.matched_slot != 0
                                ? state.slot_table.Line(line, state.matched_slot).view()
                                : DefaultRetainedLine(line);
    state.output_file.WriteLine(text);
  }
}

// Takes a free slot and shows the new count, coming back to the PromptPanel
// with its cursor where it was; then finds the old slot that is refreshed.
void TakeSatellite(run::RunState& state) {
  --state.free_slots;
  console::SaveWindowState(state.console, state.areas.saved);
  console::ShowFreeSlots(state.console, state.areas, state.free_slots);
  console::RestoreWindowState(state.console, state.areas.saved);
  keplerian::FindSlotByCatalog(state);
}

// Converts the epoch text into EpochValue, rebases it against the QTH year
// and writes record line 3.
void WriteEpochLine(run::RunState& state, std::string_view epoch_text) {
  text::ParsedReal parsed = text::ParseReal(epoch_text);
  if (parsed.error_position != 0) FailEpochDate(state);
  state.epoch_value = parsed.value;
  epoch::RebaseEpoch(state, state.qth_year, state.epoch_value);
  state.output_file.WriteLine(text::FormatFixed(state.epoch_value, 12, 6));
}

void WriteSatelliteRecord(run::RunState& state, ElementSource& source) {
  state.output_file.WriteLine(state.name_to_write);
  source.WriteCatalogLine();
  WriteEpochLine(state, source.EpochText());
  source.WriteElementLines();
  WriteRetainedLines(state, 11, 13);
  source.WriteRevolutionLine();
  WriteRetainedLines(state, 15, 17);
}

}  // namespace

void ConvertSatellite(run::RunState& state, ElementSource& source) {
  if (!keplerian::ShouldIncludeSatellite(state, state.satellite_name)) return;
  TakeSatellite(state);
  WriteSatelliteRecord(state, source);
}

void FailEpochDate(run::RunState& state) {
  state.console.WriteLine("Error in epoch date");
  throw run::RunEnd::DataFailure();
}

}  // namespace solvarra::readers
