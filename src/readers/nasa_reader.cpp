#include "readers/nasa_reader.h"

#include <algorithm>
#include <string>

#include "keplerian/slot_matching.h"
#include "readers/satellite_record.h"
#include "run/run_end.h"
#include "text/text_operations.h"

namespace solvarra::readers {

namespace {

using text::CutText;

[[noreturn]] void FailInvalidData(run::RunState& state) {
  state.console.SetTextColour(console::kRed);
  state.console.WriteLine("This isn't valid NASA data - halting");
  throw run::RunEnd::DataFailure();
}

// A name line starts with anything but "1", "2" or a blank. An empty line
// has no first character and is dropped like a line of blanks.
bool IsNameLine(const text::ShortString& line) {
  return !line.empty() && line[0] != '1' && line[0] != '2' && line[0] != ' ';
}

void ReadElementLine(run::RunState& state, char line_number) {
  state.line_buffer = state.input_file->ReadLine();
  if (state.line_buffer.empty() || state.line_buffer[0] != line_number) FailInvalidData(state);
}

// Columns 19-32 of line 1, with every blank turned into a zero.
std::string EpochText(const text::ShortString& line1) {
  std::string epoch(CutText(line1, 19, 14));
  std::replace(epoch.begin(), epoch.end(), ' ', '0');
  return epoch;
}

// Writes the record of a taken satellite while reading its line 2.
void WriteRecord(run::RunState& state) {
  run::OutputFile& out = state.output_file;
  out.WriteLine(state.name_to_write);
  out.WriteLine(CutText(state.line_buffer, 3, 6));
  WriteEpochLine(state, EpochText(state.line_buffer));
  std::string decay(CutText(state.line_buffer, 34, 10));
  ReadElementLine(state, '2');
  const text::ShortString& line2 = state.line_buffer;
  out.WriteLine(CutText(line2, 9, 8));
  out.WriteLine(CutText(line2, 18, 8));
  out.WriteLine("." + std::string(CutText(line2, 27, 7)));
  out.WriteLine(CutText(line2, 35, 8));
  out.WriteLine(CutText(line2, 44, 8));
  out.WriteLine(CutText(line2, 52, 12));
  out.WriteLine(decay);
  WriteRetainedLinesBeforeRevolution(state);
  out.WriteLine(CutText(line2, 64, 5));
  WriteRetainedLinesAfterRevolution(state);
}

}  // namespace

void ConvertNasaElements(run::RunState& state) {
  text::TextReader& input = *state.input_file;
  while (!input.AtEnd()) {
    state.line_buffer = input.ReadLine();
    if (state.free_slots <= 0 || !IsNameLine(state.line_buffer)) continue;
    state.satellite_name = state.line_buffer;
    ReadElementLine(state, '1');
    state.catalog_number = CutText(state.line_buffer, 3, 5);
    if (!keplerian::ShouldIncludeSatellite(state, state.satellite_name)) continue;
    TakeSatellite(state);
    WriteRecord(state);
  }
}

}  // namespace solvarra::readers
