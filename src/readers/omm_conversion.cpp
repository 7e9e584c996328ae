/*
 * Turns each OMM message a reader hands over into a two-line set and passes it to the NASA
 * conversion. The reader drives the work through the sink's TakeSet, whose false return tells it
 * to stop. Bad data ends the run by an exception, so nothing after a failure runs.
 */
#include "readers/omm_conversion.h"

#include <string>

#include "end/run_end.h"
#include "keplerian/slot_matching.h"
#include "readers/nasa_reader.h"

namespace solvarra::readers {

namespace {

// The PromptPanel's width: a message longer than this would wrap.
constexpr std::size_t kPanelWidth = 36;

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "Line 12: no EPOCH", "Line 12: bad MEAN_MOTION".
std::string FieldFaultText(const OmmSet& set, const OmmFieldFault& fault) {
  std::string text = set.place.empty() ? std::string("OMM data") : set.place;
  text += fault.missing ? ": no " : ": bad ";
  text += kOmmFieldNames[static_cast<std::size_t>(fault.field)];
  return text;
}

}  // namespace

// A set whose name is no NASA name line is skipped uncounted, yet true is returned so that reading
// goes on.
bool OmmConversion::TakeSet(const OmmSet& set) {
  if (conversion_.free_slots <= 0) return false;
  if (std::optional<OmmFieldFault> fault = WriteTwoLineSet(set, two_line_set_)) {
    FailBadData(FieldFaultText(set, *fault));
  }
  if (!IsNasaNameLine(two_line_set_.name_line)) return true;
  if (two_line_set_.number_past_alpha5) {
    PassOverNumberPastAlpha5(*two_line_set_.number_past_alpha5);
  } else {
    ConvertNasaSet(conversion_, two_line_set_.name_line, two_line_set_.line1,
                   two_line_set_.line2);
  }
  // False right after the last slot is taken, so the reader need not parse another message.
  return conversion_.free_slots > 0;
}

void OmmConversion::PassOverNumberPastAlpha5(const std::string& number) {
  ++conversion_.sets_found;
  keplerian::FoundSatellite satellite{two_line_set_.name_line, text::ShortString(number)};
  keplerian::PassOverSatellite(conversion_.run_mode, conversion_.display, satellite,
                               "Not offered, number " + number + " too large");
}

void OmmConversion::FailBadData(std::string_view what) {
  std::string line(what.substr(0, kPanelWidth));
  if (!line.empty()) line[0] = UpperCase(line[0]);
  conversion_.display.ShowInvalidData(line);
  throw end::RunEnd::DataFailure();
}

void ConvertOmmElements(OmmReader reader, text::TextReader& input, Conversion& conversion) {
  OmmConversion sink(conversion);
  reader(input, sink);
}

}  // namespace solvarra::readers
