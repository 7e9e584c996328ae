#include "readers/omm/omm_two_line_set.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

#include "readers/catalog_number.h"
#include "readers/omm/iso_epoch.h"
#include "text/blank_trim.h"
#include "text/decimal_text.h"

namespace solvarra::readers {

namespace {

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

// An angle in degrees, 4 decimals in 8 columns; the mean motion in
// revolutions a day, 8 decimals in 11; the revolution number, whole in 5.
std::optional<std::string> AngleField(std::string_view text) { return FixedField(text, 4, 8); }
std::optional<std::string> MeanMotionField(std::string_view text) {
  return FixedField(text, 8, 11);
}
std::optional<std::string> RevolutionField(std::string_view text) { return FixedField(text, 0, 5); }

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

std::optional<OmmField> MissingField(const OmmSet& message) {
  if (HasRecordFields(message)) return std::nullopt;
  for (OmmField field : kRecordFields) {
    if (!message.Has(field)) return field;
  }
  return std::nullopt;
}

// Reads `start.number` by the whole rule; false when it is no number.
bool ReadSetCatalogNumber(OmmSetStart& start) {
  CatalogReading catalog = ReadCatalogNumber(start.number);
  start.form = catalog.form;
  start.five = 0;
  for (std::size_t at = 0; at < catalog.five.size(); ++at) {
    start.five |= std::uint64_t{static_cast<unsigned char>(catalog.five[at])} << (8 * at);
  }
  return catalog.form != CatalogReading::Form::kNotDigits;
}

}  // namespace

namespace plain {

std::optional<OmmFieldFault> ReadOmmSetStart(const OmmSet& message, OmmSetStart& start) {
  if (std::optional<OmmField> missing = MissingField(message)) return OmmFieldFault{*missing, true};
  start.number = Trimmed(message.Value(OmmField::kNoradCatId));
  if (!ReadSetCatalogNumber(start)) return OmmFieldFault{OmmField::kNoradCatId, false};
  std::string_view classification = Trimmed(message.Value(OmmField::kClassificationType));
  if (classification.size() != 1) return OmmFieldFault{OmmField::kClassificationType, false};
  start.classification = classification[0];
  return std::nullopt;
}

}  // namespace plain

std::optional<OmmField> WriteTwoLineElementFields(const OmmSet& message,
                                                  TwoLineElementFields& fields) {
  using Rule = std::optional<std::string> (*)(std::string_view);
  struct FieldRule {
    OmmField field;
    Rule write;
    text::ShortString TwoLineElementFields::*text;
  };
  static constexpr FieldRule kRules[] = {
      {OmmField::kEpoch, TwoLineEpochOfIso, &TwoLineElementFields::epoch},
      {OmmField::kMeanMotionDot, MeanMotionDotField, &TwoLineElementFields::mean_motion_dot},
      {OmmField::kInclination, AngleField, &TwoLineElementFields::inclination},
      {OmmField::kRaOfAscNode, AngleField, &TwoLineElementFields::ra_of_asc_node},
      {OmmField::kEccentricity, EccentricityField, &TwoLineElementFields::eccentricity},
      {OmmField::kArgOfPericenter, AngleField, &TwoLineElementFields::arg_of_pericenter},
      {OmmField::kMeanAnomaly, AngleField, &TwoLineElementFields::mean_anomaly},
      {OmmField::kMeanMotion, MeanMotionField, &TwoLineElementFields::mean_motion},
      {OmmField::kRevAtEpoch, RevolutionField, &TwoLineElementFields::rev_at_epoch},
  };
  for (const FieldRule& rule : kRules) {
    std::optional<std::string> text = rule.write(message.Value(rule.field));
    if (!text) return rule.field;
    (fields.*rule.text).Assign(*text);
  }
  return std::nullopt;
}

std::optional<OmmFieldFault> WriteTwoLineStart(const OmmSet& message, TwoLineSet& set) {
  OmmSetStart start;
  if (std::optional<OmmFieldFault> fault = plain::ReadOmmSetStart(message, start)) return fault;
  set.name_line.BlankControls(message.Value(OmmField::kObjectName));
  std::array<char, 8> line1{'1', ' ', '0', '0', '0', '0', '0', start.classification};
  if (start.HasFiveCharacters()) {
    set.number_past_alpha5.reset();
    start.CopyFive(line1.data() + 2);
  } else {
    set.number_past_alpha5 = std::string(start.number);
  }
  set.line1.Assign(std::string_view(line1.data(), line1.size()));
  return std::nullopt;
}

// The rest of line 1 after its first 8 columns holds the epoch and the first
// derivative of the mean motion in their columns; the columns the NASA reader
// does not read hold the values of a set without drag terms. Line 2 holds
// the angles, the eccentricity, the mean motion after the blank column 52
// and the revolution number.
std::optional<OmmField> WriteTwoLineElements(const OmmSet& message, TwoLineSet& set) {
  TwoLineElementFields fields;
  if (std::optional<OmmField> bad = WriteTwoLineElementFields(message, fields)) return bad;
  std::string line1 = "          " + fields.epoch.str() + ' ' + fields.mean_motion_dot.str() +
                      "  00000-0  00000-0 0    0";
  set.line1.Append(line1);
  std::string line2 = "2 " + std::string(set.line1.view().substr(2, 5));
  for (const text::ShortString* field :
       {&fields.inclination, &fields.ra_of_asc_node, &fields.eccentricity,
        &fields.arg_of_pericenter, &fields.mean_anomaly, &fields.mean_motion}) {
    line2 += ' ' + field->str();
  }
  set.line2.Assign(line2 + fields.rev_at_epoch.str() + '0');
  return std::nullopt;
}

}  // namespace solvarra::readers
