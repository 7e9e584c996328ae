#include "readers/nasa_reader.h"

#include <algorithm>
#include <string>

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
  text::ReadTextLine(*state.input_file, state.line_buffer);
  if (state.line_buffer.empty() || state.line_buffer[0] != line_number) FailInvalidData(state);
}

// Columns 19-32 of line 1, with every blank turned into a zero.
std::string Line1EpochText(const text::ShortString& line1) {
  std::string epoch(CutText(line1, 19, 14));
  std::replace(epoch.begin(), epoch.end(), ' ', '0');
  return epoch;
}

// The record lines of a NASA set: line 1 is in LineBuffer when the record
// begins, and line 2 is read when the elements are due.
class NasaSet final : public ElementSource {
 public:
  explicit NasaSet(run::RunState& state) : state_(state) {}

  void WriteCatalogLine() override { Write(CutText(state_.line_buffer, 3, 6)); }
  std::string EpochText() override { return Line1EpochText(state_.line_buffer); }
  void WriteElementLines() override {
    std::string decay(CutText(state_.line_buffer, 34, 10));
    ReadElementLine(state_, '2');
    const text::ShortString& line2 = state_.line_buffer;
    Write(CutText(line2, 9, 8));
    Write(CutText(line2, 18, 8));
    Write("." + std::string(CutText(line2, 27, 7)));
    Write(CutText(line2, 35, 8));
    Write(CutText(line2, 44, 8));
    Write(CutText(line2, 52, 12));
    Write(decay);
  }
  void WriteRevolutionLine() override { Write(CutText(state_.line_buffer, 64, 5)); }

 private:
  void Write(std::string_view text) { state_.output_file.WriteLine(text); }

  run::RunState& state_;
};

}  // namespace

void ConvertNasaElements(run::RunState& state) {
  text::TextReader& input = *state.input_file;
  while (!text::AtEndOfFile(input)) {
    text::ReadTextLine(input, state.line_buffer);
    if (state.free_slots <= 0 || !IsNameLine(state.line_buffer)) continue;
    state.satellite_name = state.line_buffer;
    ReadElementLine(state, '1');
    state.catalog_number = CutText(state.line_buffer, 3, 5);
    NasaSet set(state);
    ConvertSatellite(state, set);
  }
}

}  // namespace solvarra::readers
