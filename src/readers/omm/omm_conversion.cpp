#include "readers/omm/omm_conversion.h"

#include <array>
#include <optional>
#include <string>

#include "end/run_end.h"
#include "keplerian/slot_matching.h"
#include "text/text_operations.h"

namespace solvarra::readers {

namespace {

// "Line 12: no EPOCH", "Line 12: bad MEAN_MOTION".
std::string FieldFaultText(const OmmSet& set, const OmmFieldFault& fault) {
  std::string text = set.place.Noted() ? set.place.Text() : std::string("OMM data");
  text += fault.missing ? ": no " : ": bad ";
  text += kOmmFieldNames[static_cast<std::size_t>(fault.field)];
  return text;
}

// The panel shows as much as its width holds; the end carries it whole.
[[noreturn]] void FailOmmData(Conversion& conversion, std::string_view what) {
  std::string whole(what);
  if (!whole.empty()) whole[0] = text::UpperCase(whole[0]);
  conversion.display.ShowInvalidData(std::string_view(whole).substr(0, report::kDataMessageWidth));
  throw end::RunEnd::DataFailure(whole);
}

// The record lines of a message's set that is taken, each the text of its
// two-line field as the NASA reader cuts it from the set's lines. The
// elements are written once the epoch is due, as a set given whole writes
// its lines then, so that a bad value ends the run at the same point.
class OmmElementSource final : public ElementSource {
 public:
  OmmElementSource(Conversion& conversion, const OmmSet& message, const OmmSetStart& start)
      : conversion_(conversion), message_(message), start_(start) {}

  // Line 1's columns 3 to 8: the catalog number and the classification.
  void WriteCatalogLine(text::LineSink& output) override {
    std::array<char, 6> line{};
    start_.CopyFive(line.data());
    line[5] = start_.classification;
    output.WriteLine(std::string_view(line.data(), line.size()));
  }
  std::string EpochText() override {
    if (std::optional<OmmField> bad = WriteTwoLineElementFields(message_, fields_)) {
      FailOmmData(conversion_, FieldFaultText(message_, OmmFieldFault{*bad, false}));
    }
    return fields_.epoch.str();
  }
  // Line 2's columns 9-16, 18-25, 27-33 after the assumed point, 35-42,
  // 44-51 and 52-63 (the blank column before the mean motion), then line 1's
  // columns 34-43.
  void WriteElementLines(text::LineSink& output) override {
    output.WriteLine(fields_.inclination);
    output.WriteLine(fields_.ra_of_asc_node);
    output.WriteLine("." + fields_.eccentricity.str());
    output.WriteLine(fields_.arg_of_pericenter);
    output.WriteLine(fields_.mean_anomaly);
    output.WriteLine(" " + fields_.mean_motion.str());
    output.WriteLine(fields_.mean_motion_dot);
  }
  void WriteRevolutionLine(text::LineSink& output) override {
    output.WriteLine(fields_.rev_at_epoch);
  }

 private:
  Conversion& conversion_;
  const OmmSet& message_;
  const OmmSetStart& start_;
  TwoLineElementFields fields_;
};

}  // namespace

bool OmmConversion::TakeSet(const OmmSet& set) {
  if (conversion_.free_slots <= 0) return false;
  OmmSetStart start;
  if (std::optional<OmmFieldFault> fault = ReadOmmSetStart(set, start)) {
    FailBadData(FieldFaultText(set, *fault));
  }
  // A message names its object in a field of its own, so a name that a
  // two-line file could not tell from a line 1 or 2 (a designator such as
  // "2015-049A") is a name here; only a message without one is passed over.
  WriteOmmNameLine(set, satellite_.name);
  if (satellite_.name.empty()) return true;
  if (!start.HasFiveCharacters()) {
    satellite_.catalog_number.Assign(start.number);
    PassOverNumberPastAlpha5(conversion_, satellite_);
  } else {
    // In one move, as the slot matching reads the key back whole at once.
    satellite_.catalog_number.AssignWord(start.five, 5);
    if (TakeSatellite(conversion_, satellite_)) {
      OmmElementSource source(conversion_, set, start);
      WriteTakenSatellite(conversion_, satellite_, source);
    }
  }
  return conversion_.free_slots > 0;
}

void OmmConversion::FailBadData(std::string_view what) { FailOmmData(conversion_, what); }

namespace plain {

bool OmmConversion::TakeSet(const OmmSet& set) {
  if (conversion_.free_slots <= 0) return false;
  if (std::optional<OmmFieldFault> fault = WriteTwoLineStart(set, two_line_set_)) {
    FailBadData(FieldFaultText(set, *fault));
  }
  if (two_line_set_.name_line.empty()) return true;
  if (two_line_set_.number_past_alpha5) {
    PassOverNumberPastAlpha5(conversion_, {two_line_set_.name_line,
                                           text::ShortString(*two_line_set_.number_past_alpha5)});
  } else {
    set_ = &set;
    ConvertNasaSet(conversion_, two_line_set_.name_line, two_line_set_.line1, *this);
  }
  return conversion_.free_slots > 0;
}

void OmmConversion::WriteLines(text::ShortString& line1, text::ShortString& line2) {
  two_line_set_.line1 = line1;
  if (std::optional<OmmField> bad = WriteTwoLineElements(*set_, two_line_set_)) {
    FailBadData(FieldFaultText(*set_, OmmFieldFault{*bad, false}));
  }
  line1 = two_line_set_.line1;
  line2 = two_line_set_.line2;
}

void OmmConversion::FailBadData(std::string_view what) { FailOmmData(conversion_, what); }

}  // namespace plain

void ConvertOmmElements(OmmReader reader, text::TextReader& input, Conversion& conversion) {
  OmmConversion sink(conversion);
  reader(input, sink);
}

}  // namespace solvarra::readers
