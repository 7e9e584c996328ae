// The two-line set that a publisher prints for an OMM message: each value
// written in its field of the name line, line 1 and line 2, so that the NASA
// reader's columns take it as they take a published set. The fields' texts
// are made on their own too, for a record written from them directly.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "readers/catalog_number.h"
#include "readers/omm/omm_set.h"
#include "text/blank_trim.h"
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

// What decides whether a message's set is taken, but its name: the catalog
// number read by ReadCatalogNumber (five characters, or past Z9999), the
// number's text as the message writes it without its blanks and tabs, and
// the classification. The five characters are packed in a word, the first
// in its low byte, as they are kept for the slots' keys.
struct OmmSetStart {
  CatalogReading::Form form = CatalogReading::Form::kNotDigits;
  std::uint64_t five = 0;   // for kFiveCharacters
  std::string_view number;  // into the message
  char classification = 'U';

  bool HasFiveCharacters() const { return form == CatalogReading::Form::kFiveCharacters; }
  // Writes the five characters at `to`.
  void CopyFive(char* to) const {
    for (std::size_t at = 0; at < 5; ++at) to[at] = static_cast<char>(five >> (8 * at));
  }
};

// The fields a record is made of; the message's others are not read.
inline constexpr std::array<OmmField, 12> kRecordFields{
    OmmField::kObjectName,      OmmField::kEpoch,       OmmField::kMeanMotion,
    OmmField::kEccentricity,    OmmField::kInclination, OmmField::kRaOfAscNode,
    OmmField::kArgOfPericenter, OmmField::kMeanAnomaly, OmmField::kClassificationType,
    OmmField::kNoradCatId,      OmmField::kRevAtEpoch,  OmmField::kMeanMotionDot,
};

// Whether `message` gives every field of the record.
inline bool HasRecordFields(const OmmSet& message) {
  constexpr unsigned long long kMask = [] {
    unsigned long long mask = 0;
    for (OmmField field : kRecordFields) mask |= 1ULL << static_cast<std::size_t>(field);
    return mask;
  }();
  return (message.given.to_ullong() & kMask) == kMask;
}

namespace plain {
// Reads the start of `message`'s set by the whole rule for every text. The
// fault of a field of the record that is missing, or of the catalog number
// or classification.
std::optional<OmmFieldFault> ReadOmmSetStart(const OmmSet& message, OmmSetStart& start);
}  // namespace plain

// The same, the one to five digits and the one letter that nearly every
// message writes without blanks read in a few word operations, in place;
// every other text by the whole rule.
inline std::optional<OmmFieldFault> ReadOmmSetStart(const OmmSet& message, OmmSetStart& start) {
  std::string_view number = message.Value(OmmField::kNoradCatId);
  std::string_view classification = message.Value(OmmField::kClassificationType);
  std::uint64_t five = ReadShortCatalogNumber(number);
  if (five == 0 || classification.size() != 1 || text::kSpacesAndTabs.Has(classification[0]) ||
      !HasRecordFields(message)) {
    return plain::ReadOmmSetStart(message, start);
  }
  start.form = CatalogReading::Form::kFiveCharacters;
  start.five = five;
  start.number = number;
  start.classification = classification[0];
  return std::nullopt;
}

// The name line of a set named `name`: its first 80 characters, with a
// blank for every control byte (below 32, and 127). A line end in a name (a
// CSV value over two lines, XML's "&#10;", JSON's "\n") would split its
// record line in two and shift every record after it, and the other control
// bytes are no part of a name either. Made for every message, 16 bytes at a
// time.
inline void WriteOmmNameLine(std::string_view name, text::ShortString& name_line) {
  name_line.AssignControlsBlanked(name);
}
// The same for the name of `message`, read in whole blocks where more of
// the message's bytes follow it.
inline void WriteOmmNameLine(const OmmSet& message, text::ShortString& name_line) {
  std::string_view name = message.Value(OmmField::kObjectName);
  if (message.views_end == nullptr) {
    WriteOmmNameLine(name, name_line);
    return;
  }
  std::size_t blocks_end = (std::min(name.size(), text::kShortStringCapacity) + 15) / 16 * 16;
  if (message.viewed.test(static_cast<std::size_t>(OmmField::kObjectName)) &&
      blocks_end <= static_cast<std::size_t>(message.views_end - name.data())) {
    name_line.AssignControlsBlankedFollowed(name);
  } else {
    WriteOmmNameLine(name, name_line);
  }
}

// The elements of a message, each as the text of its two-line field.
struct TwoLineElementFields {
  text::ShortString epoch;              // line 1, columns 19-32: "26133.42450843"
  text::ShortString mean_motion_dot;    // line 1, columns 34-43: " .00004829"
  text::ShortString inclination;        // line 2, columns 9-16: " 51.6310"
  text::ShortString ra_of_asc_node;     // line 2, columns 18-25
  text::ShortString eccentricity;       // line 2, columns 27-33: "0007522"
  text::ShortString arg_of_pericenter;  // line 2, columns 35-42
  text::ShortString mean_anomaly;       // line 2, columns 44-51
  text::ShortString mean_motion;        // line 2, columns 53-63: "15.49203550"
  text::ShortString rev_at_epoch;       // line 2, columns 64-68: "56636"
};

// Writes every field of the elements; the first that cannot be written (in
// the order of the lines' columns), else nothing.
std::optional<OmmField> WriteTwoLineElementFields(const OmmSet& message,
                                                  TwoLineElementFields& fields);

// Writes what decides whether the set is taken: the name line and line 1's
// first 8 columns (or the number past Z9999). The fault of a field of the
// record that is missing, or of the catalog number or classification.
std::optional<OmmFieldFault> WriteTwoLineStart(const OmmSet& message, TwoLineSet& set);

// After WriteTwoLineStart: writes the rest of line 1 and line 2 from the
// elements; the first field that cannot be written, else nothing.
std::optional<OmmField> WriteTwoLineElements(const OmmSet& message, TwoLineSet& set);

}  // namespace solvarra::readers
