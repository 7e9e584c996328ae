#include "readers/omm_two_line_set.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "readers/catalog_number.h"
#include "readers/iso_epoch.h"
#include "text/decimal_text.h"

namespace solvarra::readers {

namespace {

// The fields a record is made of; the message's others are not read.
constexpr std::array<OmmField, 12> kRecordFields{
    OmmField::kObjectName,    OmmField::kEpoch,          OmmField::kMeanMotion,
    OmmField::kEccentricity,  OmmField::kInclination,    OmmField::kRaOfAscNode,
    OmmField::kArgOfPericenter, OmmField::kMeanAnomaly,  OmmField::kClassificationType,
    OmmField::kNoradCatId,    OmmField::kRevAtEpoch,     OmmField::kMeanMotionDot,
};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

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

struct CatalogField {
  std::optional<std::string> five_characters;  // nothing past Z9999
  std::string number;                          // as written, trimmed
};

// A catalog number is a whole number of digits.
std::optional<CatalogField> ReadCatalogField(std::string_view text) {
  CatalogField field;
  text = Trimmed(text);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  field.number = text;
  std::size_t first = text.find_first_not_of('0');
  std::string_view significant = first == std::string_view::npos ? "" : text.substr(first);
  if (significant.size() > 6) return field;  // far past Z9999
  std::uint32_t number = 0;
  for (char c : significant) number = number * 10 + static_cast<std::uint32_t>(c - '0');
  field.five_characters = FiveCharacterCatalog(number);
  return field;
}

std::optional<OmmField> MissingField(const OmmSet& message) {
  for (OmmField field : kRecordFields) {
    if (!message.Has(field)) return field;
  }
  return std::nullopt;
}

// Line 1: the catalog number and classification, the epoch and the first
// derivative of the mean motion in their columns; the columns the NASA reader
// does not read hold the values of a set without drag terms.
std::optional<OmmField> WriteLine1(const OmmSet& message, const std::string& catalog,
                                   text::ShortString& line1) {
  std::string_view classification = Trimmed(message.Value(OmmField::kClassificationType));
  if (classification.size() != 1) return OmmField::kClassificationType;
  std::optional<std::string> epoch = TwoLineEpochOfIso(message.Value(OmmField::kEpoch));
  if (!epoch) return OmmField::kEpoch;
  std::optional<std::string> decay = MeanMotionDotField(message.Value(OmmField::kMeanMotionDot));
  if (!decay) return OmmField::kMeanMotionDot;
  std::string line = "1 " + catalog;
  line += classification;
  line += "          " + *epoch + ' ' + *decay + "  00000-0  00000-0 0    0";
  line1.Assign(line);
  return std::nullopt;
}

// Line 2: the angles, the eccentricity, the mean motion after the blank
// column 52 and the revolution number.
std::optional<OmmField> WriteLine2(const OmmSet& message, const std::string& catalog,
                                   text::ShortString& line2) {
  std::string line = "2 " + catalog;
  for (OmmField field : {OmmField::kInclination, OmmField::kRaOfAscNode}) {
    std::optional<std::string> angle = FixedField(message.Value(field), 4, 8);
    if (!angle) return field;
    line += ' ' + *angle;
  }
  std::optional<std::string> eccentricity = EccentricityField(message.Value(OmmField::kEccentricity));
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

std::optional<OmmFieldFault> WriteTwoLineSet(const OmmSet& message, TwoLineSet& set) {
  if (std::optional<OmmField> missing = MissingField(message)) return OmmFieldFault{*missing, true};
  std::optional<CatalogField> catalog = ReadCatalogField(message.Value(OmmField::kNoradCatId));
  if (!catalog) return OmmFieldFault{OmmField::kNoradCatId, false};
  set.name_line.Assign(message.Value(OmmField::kObjectName));
  set.number_past_alpha5.reset();
  std::optional<OmmField> bad;
  if (catalog->five_characters) {
    bad = WriteLine1(message, *catalog->five_characters, set.line1);
    if (!bad) bad = WriteLine2(message, *catalog->five_characters, set.line2);
  } else {
    // Never written, but its values are still checked as any message's.
    set.number_past_alpha5 = catalog->number;
    text::ShortString unused;
    bad = WriteLine1(message, "00000", unused);
    if (!bad) bad = WriteLine2(message, "00000", unused);
  }
  if (bad) return OmmFieldFault{*bad, false};
  return std::nullopt;
}

}  // namespace solvarra::readers
