#include "readers/nasa_reader.h"

#include <algorithm>
#include <optional>
#include <string>

#include "end/run_end.h"
#include "text/text_operations.h"

namespace solvarra::readers {

namespace {

using text::CutText;

// Line 2's last field, the revolution number, ends in this column.
constexpr std::size_t kLine2Length = 68;

constexpr std::string_view kInvalidData = "This isn't valid NASA data - halting";

// Shows that the input is no NASA data and ends the run. The reason the run
// gives beside the screen says, where the input can tell, which line it was.
[[noreturn]] void FailInvalidData(report::Display& display, const text::TextReader* input) {
  display.ShowInvalidData(kInvalidData);
  std::optional<std::size_t> line = input ? input->LinesRead() : std::nullopt;
  if (!line) throw end::RunEnd::DataFailure();
  throw end::RunEnd::DataFailure(std::string(kInvalidData) + " (line " + text::CountText(*line) +
                                 " of " + input->name() + ")");
}

void CheckLineNumber(report::Display& display, const text::TextReader* input, char line_number,
                     std::string_view line) {
  if (line.empty() || line[0] != line_number) FailInvalidData(display, input);
}

// Columns 19-32 of line 1, with every blank turned into a zero.
std::string Line1EpochText(const text::ShortString& line1) {
  std::string epoch(CutText(line1, 19, 14));
  std::replace(epoch.begin(), epoch.end(), ' ', '0');
  return epoch;
}

// The record lines of a NASA set: line 1 is at hand when the record begins,
// and line 2 comes into the same line when the elements are due, read from
// the input. A set given whole writes the rest of its line 1 and its line 2
// once its epoch is due.
class NasaSet final : public ElementSource {
 public:
  NasaSet(text::TextReader* input, GivenSetLines* given, report::Display& display,
          text::ShortString& line)
      : input_(input), given_(given), display_(display), line_(line) {}

  void WriteCatalogLine(text::LineSink& output) override { output.WriteLine(CutText(line_, 3, 6)); }
  std::string EpochText() override {
    if (given_ != nullptr) given_->WriteLines(line_, given_line2_);
    return Line1EpochText(line_);
  }
  void WriteElementLines(text::LineSink& output) override {
    std::string decay(CutText(line_, 34, 10));
    if (input_ != nullptr) {
      input_->ReadLine(line_);
    } else {
      line_ = given_line2_;
    }
    CheckLineNumber(display_, input_, '2', line_);
    // A line 2 that stops before its revolution number is cut short (a
    // download that broke off): its fields would be written half or empty.
    if (line_.size() < kLine2Length) FailInvalidData(display_, input_);
    output.WriteLine(CutText(line_, 9, 8));
    output.WriteLine(CutText(line_, 18, 8));
    output.WriteLine("." + std::string(CutText(line_, 27, 7)));
    output.WriteLine(CutText(line_, 35, 8));
    output.WriteLine(CutText(line_, 44, 8));
    output.WriteLine(CutText(line_, 52, 12));
    output.WriteLine(decay);
  }
  void WriteRevolutionLine(text::LineSink& output) override {
    output.WriteLine(CutText(line_, 64, 5));
  }

 private:
  text::TextReader* input_;
  GivenSetLines* given_;
  text::ShortString given_line2_;
  report::Display& display_;
  text::ShortString& line_;
};

// Checks line 1 of the set whose name line is `satellite.name`, takes its
// catalog number and says whether the satellite is taken (see TakeSatellite).
// Nothing else of line 1 is needed for the many sets an update passes over.
// `window`, when given, is line 1 where it stands in the input's buffer, with
// a window's bytes readable from its third character on: the catalog number
// is then copied in one fixed move, so that its word is read back from the
// stores that wrote it (two overlapping short stores would stall that read).
bool TakeSetOfLine1(Conversion& conversion, keplerian::FoundSatellite& satellite,
                    std::string_view line1, const text::TextReader* input,
                    const char* window = nullptr) {
  CheckLineNumber(conversion.display, input, '1', line1);
  // Columns 3 to 7, as CutText(line1, 3, 5) gives them, without its call.
  std::string_view catalog_number = line1.size() > 2 ? line1.substr(2, 5) : std::string_view();
  if (window != nullptr) {
    satellite.catalog_number.AssignFromWindow(window + 2, catalog_number.size());
  } else {
    satellite.catalog_number.Assign(catalog_number);
  }
  return TakeSatellite(conversion, satellite);
}

// Writes the record of a satellite taken, whose line 1 stands in `line`;
// line 2 comes from `input`, or from `given`.
void WriteSetOfLine1(Conversion& conversion, const keplerian::FoundSatellite& satellite,
                     text::ShortString& line, text::TextReader* input, GivenSetLines* given) {
  // In an update, line 1's trailing blanks go before its fields are cut: a
  // line 1 that ends early gives fields without the blanks a reload keeps.
  if (conversion.run_mode == keplerian::RunMode::kUpdate) text::TrimTrailingBlanks(line);
  NasaSet set(input, given, conversion.display, line);
  WriteTakenSatellite(conversion, satellite, set);
}

// Converts the set whose name line is `satellite.name` and whose line 1
// stands in `line`.
void ConvertSetOfLine1(Conversion& conversion, keplerian::FoundSatellite& satellite,
                       text::ShortString& line, text::TextReader* input, GivenSetLines* given) {
  if (TakeSetOfLine1(conversion, satellite, line, input)) {
    WriteSetOfLine1(conversion, satellite, line, input, given);
  }
}

// Takes the next line of `input` into `name` and says whether it is a name
// line while a slot is free. The lines passed over (every line 2, and every
// line once the slots are full) are looked at where they stand, uncopied.
bool TakeNameLine(text::TextReader& input, const Conversion& conversion, text::ShortString& name) {
  std::size_t length = 0;
  if (const char* start = input.TakeLineInPlace(length)) {
    if (conversion.free_slots <= 0 || length == 0 || !StartsNameLine(start[0])) return false;
    name.AssignFromWindow(start, length);
    return true;
  }
  input.ReadLine(name);
  return conversion.free_slots > 0 && IsNasaNameLine(name);
}

}  // namespace

void ConvertNasaElements(text::TextReader& input, Conversion& conversion) {
  text::ShortString line;
  keplerian::FoundSatellite satellite;
  while (!input.AtEnd()) {
    if (!TakeNameLine(input, conversion, satellite.name)) continue;
    std::size_t length = 0;
    const char* line1 = input.TakeLineInPlace(length);
    if (line1 == nullptr) {
      input.ReadLine(line);
      ConvertSetOfLine1(conversion, satellite, line, &input, nullptr);
    } else if (TakeSetOfLine1(conversion, satellite, {line1, length}, &input, line1)) {
      // Line 1 is copied only for a satellite taken; it stands in the buffer
      // until the next read.
      line.AssignFromWindow(line1, length);
      WriteSetOfLine1(conversion, satellite, line, &input, nullptr);
    }
  }
}

void ConvertNasaSet(Conversion& conversion, const text::ShortString& name_line,
                    const text::ShortString& line1_start, GivenSetLines& lines) {
  keplerian::FoundSatellite satellite{name_line, {}};
  text::ShortString line = line1_start;
  ConvertSetOfLine1(conversion, satellite, line, nullptr, &lines);
}

}  // namespace solvarra::readers
