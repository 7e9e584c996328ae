#include "readers/amsat_reader.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "readers/catalog_number.h"
#include "readers/labelled_value.h"
#include "readers/satellite_record.h"
#include "text/text_operations.h"

namespace solvarra::readers {

namespace {

constexpr std::string_view kCatalogLabel = "Catalog number: ";
constexpr std::string_view kEpochRevLabel = "Epoch rev: ";
// The labels of block lines 5 to 11, which give record lines 4 to 10.
constexpr std::array<std::string_view, 7> kElementLabels = {
    "Inclination: ",  "RA of node: ",  "Eccentricity: ", "Arg of perigee: ",
    "Mean anomaly: ", "Mean motion: ", "Decay rate: ",
};
// The epoch stands in these columns of block line 3, whatever its label.
constexpr int kEpochFirstColumn = 18;
constexpr int kEpochLastColumn = 31;

// The character in 1-based `column`; a blank beyond the end of the line.
char CharacterAt(std::string_view line, int column) {
  return static_cast<std::size_t>(column) <= line.size() ? line[column - 1] : text::kBlank;
}

bool IsDigitOrPoint(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// True when the number in the epoch field runs on over one of its edges. The
// field then holds only part of the number, which may still read as a number
// of another value (a year without its first digit, a fraction without its
// last digits), so it is refused rather than written.
bool EpochRunsPastField(std::string_view line) {
  char before = CharacterAt(line, kEpochFirstColumn - 1);
  char after = CharacterAt(line, kEpochLastColumn + 1);
  bool cut_in_front = CharacterAt(line, kEpochFirstColumn) != text::kBlank &&
                      (IsDigitOrPoint(before) || before == '+' || before == '-');
  bool cut_behind = CharacterAt(line, kEpochLastColumn) != text::kBlank && IsDigitOrPoint(after);
  return cut_in_front || cut_behind;
}

// The record lines of the block that follows a "Satellite: " line and its
// catalog line: the block's lines 3 to 12 are read as the record needs them.
class AmsatBlock final : public ElementSource {
 public:
  AmsatBlock(text::TextReader& input, report::Display& display,
             const text::ShortString& catalog_line)
      : input_(input), display_(display), catalog_line_(catalog_line) {}

  void WriteCatalogLine(text::LineSink& output) override {
    std::optional<text::ShortString> value = LabelledValue(kCatalogLabel, catalog_line_);
    if (value) {
      // The number is written in the five characters it keys by; a plain
      // five-digit number is so written as it stands.
      std::string_view number = value->view().substr(0, value->view().find(text::kBlank));
      CatalogReading reading = ReadCatalogNumber(number);
      if (reading.form == CatalogReading::Form::kFiveCharacters) {
        output.WriteLine(std::string(reading.FiveView()) +
                         std::string(value->view().substr(number.size())));
        return;
      }
    }
    ExtractLabelledValue(display_, output, kCatalogLabel, catalog_line_);
  }
  std::string EpochText() override {
    input_.ReadLine(line_);
    if (EpochRunsPastField(line_)) FailEpochDate(display_);
    return std::string(
        text::CutText(line_, kEpochFirstColumn, kEpochLastColumn - kEpochFirstColumn + 1));
  }
  void WriteElementLines(text::LineSink& output) override {
    input_.ReadLine(line_);  // block line 4, the element set number, is not examined
    for (std::string_view label : kElementLabels) WriteValueOfNextLine(output, label);
  }
  void WriteRevolutionLine(text::LineSink& output) override {
    WriteValueOfNextLine(output, kEpochRevLabel);
  }

 private:
  void WriteValueOfNextLine(text::LineSink& output, std::string_view label) {
    input_.ReadLine(line_);
    ExtractLabelledValue(display_, output, label, line_);
  }

  text::TextReader& input_;
  report::Display& display_;
  const text::ShortString& catalog_line_;
  text::ShortString line_;
};

// Into `value`: the line without the first occurrence of the label, found
// at 1-based `position` (FindText's answer), and without trailing blanks.
// Text in front of the label and blanks right after it stay. A line without
// the label (0) loses what DeleteFirstOccurrence takes then.
void CutAfterLabel(std::string_view label, const text::ShortString& line, std::size_t position,
                   text::ShortString& value) {
  if (position == 0) {
    value = line;
    text::DeleteFirstOccurrence(label, value);
  } else if (position == 1) {
    value.Assign(line.view().substr(label.size()));
  } else {
    value.Assign(line.view().substr(0, position - 1));
    value.Append(line.view().substr(position - 1 + label.size()));
  }
  text::TrimTrailingBlanks(value);
}

// Reads the line that holds the "Satellite: " label, which SkipLinesWithout
// found at `label_position` (0: the line may hold it), and takes the name
// from it. False when the line lacks the label.
bool ReadSatelliteName(text::TextReader& input, std::size_t label_position, text::ShortString& line,
                       text::ShortString& name) {
  if (label_position == 1) {
    input.ReadLineAfter(kSatelliteLabel.size(), name);
    text::TrimTrailingBlanks(name);
    return true;
  }
  input.ReadLine(line);
  if (label_position == 0) label_position = text::FindText(kSatelliteLabel, line);
  if (label_position == 0) return false;
  CutAfterLabel(kSatelliteLabel, line, label_position, name);
  return true;
}

}  // namespace

void ConvertAmsatElements(text::TextReader& input, Conversion& conversion) {
  text::ShortString line;
  text::ShortString catalog_line;
  keplerian::FoundSatellite satellite;
  while (!input.AtEnd() && conversion.free_slots > 0) {
    // Between two satellites (and through a declined one's block) only the
    // label matters: the lines without it are passed over whole.
    std::size_t label_position = input.SkipLinesWithout(kSatelliteLabel);
    if (!ReadSatelliteName(input, label_position, line, satellite.name)) continue;
    input.ReadLine(catalog_line);
    CutAfterLabel(kCatalogLabel, catalog_line, text::FindText(kCatalogLabel, catalog_line),
                  satellite.catalog_number);
    // A number keys by its five characters, as its two-line set does (100000
    // to 339999 in the Alpha-5 form); a text that is not digits alone (a
    // blank after the label's) keys as it stands.
    CatalogReading reading = ReadCatalogNumber(satellite.catalog_number.view());
    if (reading.form == CatalogReading::Form::kFiveCharacters) {
      satellite.catalog_number.Assign(reading.FiveView());
    }
    if (reading.form == CatalogReading::Form::kPastZ9999) {
      // No record holds it; the rest of its block is passed over.
      PassOverNumberPastAlpha5(conversion, satellite);
      continue;
    }
    AmsatBlock block(input, conversion.display, catalog_line);
    ConvertSatellite(conversion, satellite, block);
  }
}

}  // namespace solvarra::readers
