#include "keplerian/keplerian_file.h"

#include "console/window_state.h"
#include "text/text_operations.h"

namespace solvarra::keplerian {

namespace {

using console::kBlue;
using console::kWhite;

// Writes a file name on row 7 of the full screen in bright white on blue.
void ShowFileName(console::Console& console, int column, std::string_view name) {
  console.MoveCursor(column, 7);
  console.HighVideo();
  console.SetTextColour(kWhite);
  console.WriteLine(name);
}

void ReadSlots(run::RunState& state) {
  text::TextReader& file = *state.old_file;
  for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
    for (int line = 1; line <= kLinesPerRecord; ++line) {
      text::ShortString text = file.ReadLine();
      text::TrimTrailingBlanks(text);
      if (line == 1) state.console.WriteLine(text);
      state.slot_table.Line(line, slot) = text;
    }
    state.slot_table.update_flags[slot - 1] = 'N';
  }
}

}  // namespace

void LoadKeplerianFile(run::RunState& state) {
  console::Console& console = state.console;
  console.SetWindow(1, 7, 80, 25);
  console.HighVideo();
  console.SetTextColour(kWhite);
  console.SetBackground(kBlue);
  console.WriteLine(state.old_file_name);
  console::RestoreWindowState(console, state.areas.list);
  ReadSlots(state);
  console::RestoreWindowState(console, state.areas.full_screen);
  // A later name covers an earlier one where they meet.
  ShowFileName(console, 65, state.output_file_name);
  ShowFileName(console, 28, state.input_file_name);
  console::RestoreWindowState(console, state.areas.prompt_panel);
  state.old_file->Close();
}

void WriteFillerRecord(run::OutputFile& output) {
  for (std::string_view line : kFillerRecord) output.WriteLine(line);
}

}  // namespace solvarra::keplerian
