// The two-line set that a publisher prints for an OMM message: each value
// written in its field of the name line, line 1 and line 2, so that the NASA
// reader's columns take it as they take a published set.
#pragma once

#include <optional>
#include <string>

#include "readers/omm/omm_set.h"
#include "text/short_string.h"

namespace solvarra::readers {

struct TwoLineSet {
  // OBJECT_NAME, its first 80 characters, each control byte a blank.
  text::ShortString name_line;
  text::ShortString line1;
  text::ShortString line2;
  // Set instead of the lines for a catalog number of 340000 or more, which
  // no five characters hold: the number as the message writes it.
  std::optional<std::string> number_past_alpha5;
};

// What keeps a message from being written: the field, and whether it is
// missing or its value is no number or date of the form, or does not fit.
struct OmmFieldFault {
  OmmField field;
  bool missing;
};

// Writes what decides whether the set is taken: the name line and line 1's
// first 8 columns (or the number past Z9999). The fault of a field of the
// record that is missing, or of the catalog number or classification.
std::optional<OmmFieldFault> WriteTwoLineStart(const OmmSet& message, TwoLineSet& set);

// After WriteTwoLineStart: writes the rest of line 1 and line 2 from the
// elements; the first field that cannot be written, else nothing.
std::optional<OmmField> WriteTwoLineElements(const OmmSet& message, TwoLineSet& set);

// Both: the whole set, or the first fault.
std::optional<OmmFieldFault> WriteTwoLineSet(const OmmSet& message, TwoLineSet& set);

}  // namespace solvarra::readers
