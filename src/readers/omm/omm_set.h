// An Orbit Mean-elements Message (OMM) as its encodings give it: CSV, JSON,
// XML and KVN name the same fields. Each encoding's reader collects one
// message's fields as text and hands the message to a sink, which writes
// the record that the two-line set of the same elements makes.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/text_file.h"
#include "text/text_place.h"

namespace solvarra::readers {

enum class OmmField : std::size_t {
  kObjectName,
  kObjectId,
  kEpoch,
  kMeanMotion,
  kEccentricity,
  kInclination,
  kRaOfAscNode,
  kArgOfPericenter,
  kMeanAnomaly,
  kEphemerisType,
  kClassificationType,
  kNoradCatId,
  kElementSetNo,
  kRevAtEpoch,
  kBstar,
  kMeanMotionDot,
  kMeanMotionDdot,
  kCount,
};

inline constexpr std::size_t kOmmFieldCount = static_cast<std::size_t>(OmmField::kCount);

// The fields' names as every encoding writes them, in the order of OmmField.
inline constexpr std::array<std::string_view, kOmmFieldCount> kOmmFieldNames{
    "OBJECT_NAME",     "OBJECT_ID",           "EPOCH",
    "MEAN_MOTION",     "ECCENTRICITY",        "INCLINATION",
    "RA_OF_ASC_NODE",  "ARG_OF_PERICENTER",   "MEAN_ANOMALY",
    "EPHEMERIS_TYPE",  "CLASSIFICATION_TYPE", "NORAD_CAT_ID",
    "ELEMENT_SET_NO",  "REV_AT_EPOCH",        "BSTAR",
    "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT",
};

// The field a name names, exactly as written (case counts); nothing for a
// name that is no field of the message (an encoding's other keys).
std::optional<OmmField> OmmFieldNamed(std::string_view name);

// One message's fields, each as the input writes it: a JSON number's digits
// as they stand, a quoted CSV value without its quotes.
struct OmmSet {
  std::array<std::string, kOmmFieldCount> values;
  std::bitset<kOmmFieldCount> given;
  // Where the message stands in the input, written out only for a message
  // about it: "line 40", "object 3".
  text::TextPlace place;

  void Set(OmmField field, std::string_view value) {
    values[static_cast<std::size_t>(field)].assign(value);
    given.set(static_cast<std::size_t>(field));
    viewed.reset(static_cast<std::size_t>(field));
  }
  // The same without a copy, for a value whose text stays where it stands
  // until the message has been handed on (a CSV row in the reader's
  // buffer): a large input's rows are then never copied.
  void SetView(OmmField field, std::string_view value) {
    views[static_cast<std::size_t>(field)] = value;
    given.set(static_cast<std::size_t>(field));
    viewed.set(static_cast<std::size_t>(field));
  }
  bool Has(OmmField field) const { return given.test(static_cast<std::size_t>(field)); }
  std::string_view Value(OmmField field) const {
    std::size_t index = static_cast<std::size_t>(field);
    return viewed.test(index) ? views[index] : std::string_view(values[index]);
  }
  // Forgets every field; the strings keep their storage for the next message.
  void Clear() {
    if ((given & ~viewed).any()) {
      for (std::string& value : values) value.clear();
    }
    given.reset();
    viewed.reset();
    place = {};
  }

  // The values given by SetView, which Value gives instead of `values`.
  std::array<std::string_view, kOmmFieldCount> views;
  std::bitset<kOmmFieldCount> viewed;
  // Where the bytes that the views stand in end, if the reader says (the
  // CSV reader's chunk): a view may be read past its end up to here.
  const char* views_end = nullptr;
};

// Where an OMM reader hands the messages it finds, one by one in input order.
class OmmSetSink {
 public:
  virtual ~OmmSetSink() = default;
  // Converts `set` as a satellite of the input. False once no free slot is
  // left: the reader then stops, as the rest of the input cannot be taken.
  virtual bool TakeSet(const OmmSet& set) = 0;
  // Shows that the input is no well-formed message of its encoding (`what`
  // says where and what: "line 12: JSON syntax error") and ends the run as a
  // failure found in the data.
  [[noreturn]] virtual void FailBadData(std::string_view what) = 0;
};

// Reads the whole input in one OMM encoding and hands `sink` every message.
using OmmReader = void (*)(text::TextReader& input, OmmSetSink& sink);

}  // namespace solvarra::readers
