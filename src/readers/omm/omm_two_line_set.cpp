#include "readers/omm/omm_two_line_set.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

#include "readers/catalog_number.h"
#include "readers/omm/iso_epoch.h"
#include "text/blank_trim.h"
#include "text/byte_scan.h"
#include "text/decimal_text.h"

namespace solvarra::readers {

namespace {

// The fields a record is made of; the message's others are not read.
constexpr std::array<OmmField, 12> kRecordFields{
    OmmField::kObjectName,      OmmField::kEpoch,       OmmField::kMeanMotion,
    OmmField::kEccentricity,    OmmField::kInclination, OmmField::kRaOfAscNode,
    OmmField::kArgOfPericenter, OmmField::kMeanAnomaly, OmmField::kClassificationType,
    OmmField::kNoradCatId,      OmmField::kRevAtEpoch,  OmmField::kMeanMotionDot,
};

std::string_view Trimmed(std::string_view text) { return text::Trim(text, text::kSpacesAndTabs); }

// A value of `decimals` decimals, right-aligned in `width` columns with
// blanks; nothing for a negative value or one too wide.
std::optional<std::string> FixedField(std::string_view text, int decimals, std::size_t width) {
  std::optional<text::RoundedDecimal> value = text::RoundDecimal(text, decimals);
  if (!value || (value->negative && !value->IsZero())) return std::nullopt;
  std::string field = value->whole.empty() ? "0" : value->whole;
  if (decimals > 0) field += '.' + value->fraction;
  if (field.size() > width) return std::nullopt;
  field.insert(0, width - field.size(), ' ');
  return field;
}

// The eccentricity's seven digits after the assumed point.
std::optional<std::string> EccentricityField(std::string_view text) {
  std::optional<text::RoundedDecimal> value = text::RoundDecimal(text, 7);
  if (!value || !value->whole.empty() || (value->negative && !value->IsZero())) {
    return std::nullopt;
  }
  return value->fraction;
}

// The first derivative of the mean motion as line 1 writes it: its sign or a
// blank, then the point and 8 digits (" .00004829", "-.00000406").
std::optional<std::string> MeanMotionDotField(std::string_view text) {
  std::optional<text::RoundedDecimal> value = text::RoundDecimal(text, 8);
  if (!value || !value->whole.empty()) return std::nullopt;
  return (value->negative ? "-." : " .") + value->fraction;
}

bool IsControlByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

// The name line: the name's first 80 characters, with a blank for every
// control byte (below 32, and 127). A line end in a name (a CSV value over
// two lines, XML's "&#10;", JSON's "\n") would split its record line in two
// and shift every record after it, and the other control bytes are no part
// of a name either. Written for every message, so the name is looked at
// eight bytes at a time up to its first control byte, which most never hold.
void WriteNameLine(std::string_view name, text::ShortString& name_line) {
  name = name.substr(0, text::kShortStringCapacity);
  std::size_t first = text::ScanBytes(
      name.data(), name.size(),
      [](std::uint64_t word) { return text::BytesBelow(word, 32) | text::BytesEqual(word, 127); },
      IsControlByte);
  name_line.Assign(name);
  for (std::size_t index = first; index < name.size(); ++index) {
    if (IsControlByte(name_line[index])) name_line[index] = ' ';
  }
}

constexpr std::bitset<kOmmFieldCount> RecordFieldMask() {
  std::bitset<kOmmFieldCount> mask;
  for (OmmField field : kRecordFields) mask.set(static_cast<std::size_t>(field));
  return mask;
}

std::optional<OmmField> MissingField(const OmmSet& message) {
  static const std::bitset<kOmmFieldCount> kMask = RecordFieldMask();
  if ((message.given & kMask) == kMask) return std::nullopt;
  for (OmmField field : kRecordFields) {
    if (!message.Has(field)) return field;
  }
  return std::nullopt;
}

// The rest of line 1 after its first 8 columns: the epoch and the first
// derivative of the mean motion in their columns; the columns the NASA reader
// does not read hold the values of a set without drag terms.
std::optional<OmmField> WriteLine1Elements(const OmmSet& message, text::ShortString& line1) {
  std::optional<std::string> epoch = TwoLineEpochOfIso(message.Value(OmmField::kEpoch));
  if (!epoch) return OmmField::kEpoch;
  std::optional<std::string> decay = MeanMotionDotField(message.Value(OmmField::kMeanMotionDot));
  if (!decay) return OmmField::kMeanMotionDot;
  line1.Append("          " + *epoch + ' ' + *decay + "  00000-0  00000-0 0    0");
  return std::nullopt;
}

// Line 2: the angles, the eccentricity, the mean motion after the blank
// column 52 and the revolution number.
std::optional<OmmField> WriteLine2(const OmmSet& message, std::string_view catalog,
                                   text::ShortString& line2) {
  std::string line = "2 " + std::string(catalog);
  for (OmmField field : {OmmField::kInclination, OmmField::kRaOfAscNode}) {
    std::optional<std::string> angle = FixedField(message.Value(field), 4, 8);
    if (!angle) return field;
    line += ' ' + *angle;
  }
  std::optional<std::string> eccentricity =
      EccentricityField(message.Value(OmmField::kEccentricity));
  if (!eccentricity) return OmmField::kEccentricity;
  line += ' ' + *eccentricity;
  for (OmmField field : {OmmField::kArgOfPericenter, OmmField::kMeanAnomaly}) {
    std::optional<std::string> angle = FixedField(message.Value(field), 4, 8);
    if (!angle) return field;
    line += ' ' + *angle;
  }
  std::optional<std::string> motion = FixedField(message.Value(OmmField::kMeanMotion), 8, 11);
  if (!motion) return OmmField::kMeanMotion;
  std::optional<std::string> revolution = FixedField(message.Value(OmmField::kRevAtEpoch), 0, 5);
  if (!revolution) return OmmField::kRevAtEpoch;
  line += ' ' + *motion + *revolution + '0';
  line2.Assign(line);
  return std::nullopt;
}

}  // namespace

std::optional<OmmFieldFault> WriteTwoLineStart(const OmmSet& message, TwoLineSet& set) {
  if (std::optional<OmmField> missing = MissingField(message)) return OmmFieldFault{*missing, true};
  std::string_view number = Trimmed(message.Value(OmmField::kNoradCatId));
  CatalogReading catalog = ReadCatalogNumber(number);
  if (catalog.form == CatalogReading::Form::kNotDigits) {
    return OmmFieldFault{OmmField::kNoradCatId, false};
  }
  std::string_view classification = Trimmed(message.Value(OmmField::kClassificationType));
  if (classification.size() != 1) return OmmFieldFault{OmmField::kClassificationType, false};
  WriteNameLine(message.Value(OmmField::kObjectName), set.name_line);
  std::array<char, 8> start{'1', ' ', '0', '0', '0', '0', '0', classification[0]};
  if (catalog.form == CatalogReading::Form::kFiveCharacters) {
    set.number_past_alpha5.reset();
    std::copy(catalog.five.begin(), catalog.five.end(), start.begin() + 2);
  } else {
    set.number_past_alpha5 = std::string(number);
  }
  set.line1.Assign(std::string_view(start.data(), start.size()));
  return std::nullopt;
}

std::optional<OmmField> WriteTwoLineElements(const OmmSet& message, TwoLineSet& set) {
  if (std::optional<OmmField> bad = WriteLine1Elements(message, set.line1)) return bad;
  return WriteLine2(message, set.line1.view().substr(2, 5), set.line2);
}

}  // namespace solvarra::readers
