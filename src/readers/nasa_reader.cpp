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
                     const text::ShortString& line) {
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

// Converts the set whose name line is `satellite.name` and whose line 1
// stands in `line`; line 2 comes from `input`, or from `given`.
void ConvertSetOfLine1(Conversion& conversion, keplerian::FoundSatellite& satellite,
                       text::ShortString& line, text::TextReader* input, GivenSetLines* given) {
  CheckLineNumber(conversion.display, input, '1', line);
  satellite.catalog_number = CutText(line, 3, 5);
  // In an update, line 1's trailing blanks go before its fields are cut: a
  // line 1 that ends early gives fields without the blanks a reload keeps.
  if (conversion.run_mode == keplerian::RunMode::kUpdate) text::TrimTrailingBlanks(line);
  NasaSet set(input, given, conversion.display, line);
  ConvertSatellite(conversion, satellite, set);
}

}  // namespace

void ConvertNasaElements(text::TextReader& input, Conversion& conversion) {
  text::ShortString line;
  while (!input.AtEnd()) {
    input.ReadLine(line);
    if (conversion.free_slots <= 0 || !IsNasaNameLine(line)) continue;
    keplerian::FoundSatellite satellite{line, {}};
    input.ReadLine(line);
    ConvertSetOfLine1(conversion, satellite, line, &input, nullptr);
  }
}

void ConvertNasaSet(Conversion& conversion, const text::ShortString& name_line,
                    const text::ShortString& line1_start, GivenSetLines& lines) {
  keplerian::FoundSatellite satellite{name_line, {}};
  text::ShortString line = line1_start;
  ConvertSetOfLine1(conversion, satellite, line, nullptr, &lines);
}

}  // namespace solvarra::readers
