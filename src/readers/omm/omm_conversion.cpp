#include "readers/omm/omm_conversion.h"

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

}  // namespace

bool OmmConversion::TakeSet(const OmmSet& set) {
  if (conversion_.free_slots <= 0) return false;
  if (std::optional<OmmFieldFault> fault = WriteTwoLineStart(set, two_line_set_)) {
    FailBadData(FieldFaultText(set, *fault));
  }
  // A message names its object in a field of its own, so a name that a
  // two-line file could not tell from a line 1 or 2 (a designator such as
  // "2015-049A") is a name here; only a message without one is passed over.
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

// The panel shows as much as its width holds; the end carries it whole.
void OmmConversion::FailBadData(std::string_view what) {
  std::string whole(what);
  if (!whole.empty()) whole[0] = text::UpperCase(whole[0]);
  conversion_.display.ShowInvalidData(std::string_view(whole).substr(0, report::kDataMessageWidth));
  throw end::RunEnd::DataFailure(whole);
}

void ConvertOmmElements(OmmReader reader, text::TextReader& input, Conversion& conversion) {
  OmmConversion sink(conversion);
  reader(input, sink);
}

}  // namespace solvarra::readers
