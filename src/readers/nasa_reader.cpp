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

// Where a set's lines come from after line 1's start: the input, read on,
// or a set given whole, which writes the rest of its line 1 and its line 2
// once they are due.
class SetLineSource {
 public:
  virtual ~SetLineSource() = default;
  // Line 1 whole, before its epoch is cut from it.
  virtual void CompleteLine1(text::ShortString& line1) = 0;
  // Line 2, into `line`.
  virtual void TakeLine2(text::ShortString& line) = 0;
  // The input whose lines a bad line is counted in; none for a set given
  // whole.
  virtual const text::TextReader* input() const = 0;
};

// Line 1 is read whole, line 2 is the input's next line.
class InputLines final : public SetLineSource {
 public:
  explicit InputLines(text::TextReader& input) : input_(input) {}
  void CompleteLine1(text::ShortString&) override {}
  void TakeLine2(text::ShortString& line) override { input_.ReadLine(line); }
  const text::TextReader* input() const override { return &input_; }

 private:
  text::TextReader& input_;
};

// Both lines written by the set given whole, when line 1 is due.
class GivenLines final : public SetLineSource {
 public:
  explicit GivenLines(GivenSetLines& given) : given_(given) {}
  void CompleteLine1(text::ShortString& line1) override { given_.WriteLines(line1, line2_); }
  void TakeLine2(text::ShortString& line) override { line = line2_; }
  const text::TextReader* input() const override { return nullptr; }

 private:
  GivenSetLines& given_;
  text::ShortString line2_;
};

// The record lines of a NASA set: line 1 is at hand when the record begins
// (whole once its epoch is due), and line 2 comes into the same line when
// the elements are due.
class NasaSet final : public ElementSource {
 public:
  NasaSet(SetLineSource& lines, report::Display& display, text::ShortString& line)
      : lines_(lines), display_(display), line_(line) {}

  void WriteCatalogLine(text::LineSink& output) override { output.WriteLine(CutText(line_, 3, 6)); }
  std::string EpochText() override {
    lines_.CompleteLine1(line_);
    return Line1EpochText(line_);
  }
  void WriteElementLines(text::LineSink& output) override {
    std::string decay(CutText(line_, 34, 10));
    lines_.TakeLine2(line_);
    CheckLineNumber(display_, lines_.input(), '2', line_);
    // A line 2 that stops before its revolution number is cut short (a
    // download that broke off): its fields would be written half or empty.
    if (line_.size() < kLine2Length) FailInvalidData(display_, lines_.input());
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
  SetLineSource& lines_;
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
// the rest comes from `lines`.
void WriteSetOfLine1(Conversion& conversion, const keplerian::FoundSatellite& satellite,
                     text::ShortString& line, SetLineSource& lines) {
  // In an update, line 1's trailing blanks go before its fields are cut: a
  // line 1 that ends early gives fields without the blanks a reload keeps.
  if (conversion.run_mode == keplerian::RunMode::kUpdate) text::TrimTrailingBlanks(line);
  NasaSet set(lines, conversion.display, line);
  WriteTakenSatellite(conversion, satellite, set);
}

// Converts the set whose name line is `satellite.name` and whose line 1
// stands in `line`.
void ConvertSetOfLine1(Conversion& conversion, keplerian::FoundSatellite& satellite,
                       text::ShortString& line, SetLineSource& lines) {
  if (TakeSetOfLine1(conversion, satellite, line, lines.input())) {
    WriteSetOfLine1(conversion, satellite, line, lines);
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
  InputLines lines(input);
  text::ShortString line;
  keplerian::FoundSatellite satellite;
  while (!input.AtEnd()) {
    if (!TakeNameLine(input, conversion, satellite.name)) continue;
    std::size_t length = 0;
    const char* line1 = input.TakeLineInPlace(length);
    if (line1 == nullptr) {
      input.ReadLine(line);
      ConvertSetOfLine1(conversion, satellite, line, lines);
    } else if (TakeSetOfLine1(conversion, satellite, {line1, length}, &input, line1)) {
      // Line 1 is copied only for a satellite taken; it stands in the buffer
      // until the next read.
      line.AssignFromWindow(line1, length);
      WriteSetOfLine1(conversion, satellite, line, lines);
    }
  }
}

void ConvertNasaSet(Conversion& conversion, const text::ShortString& name_line,
                    const text::ShortString& line1_start, GivenSetLines& lines) {
  keplerian::FoundSatellite satellite{name_line, {}};
  text::ShortString line = line1_start;
  GivenLines given(lines);
  ConvertSetOfLine1(conversion, satellite, line, given);
}

}  // namespace solvarra::readers
