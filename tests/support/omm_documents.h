// One OMM message of each encoding, for the tests of what the conversion
// does with a message whatever its encoding: the ISS's fields, with the name
// as the encoding writes it and a catalog number.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace solvarra::testing {

// The fields of one message but its name, as name and value.
inline const std::vector<std::pair<std::string, std::string>> kOmmFields = {
    {"OBJECT_ID", "1998-067A"},
    {"EPOCH", "2026-05-13T10:11:17.528352"},
    {"MEAN_MOTION", "15.49203550"},
    {"ECCENTRICITY", ".0007522"},
    {"INCLINATION", "51.6310"},
    {"RA_OF_ASC_NODE", "112.1825"},
    {"ARG_OF_PERICENTER", "54.1994"},
    {"MEAN_ANOMALY", "305.9693"},
    {"EPHEMERIS_TYPE", "0"},
    {"CLASSIFICATION_TYPE", "U"},
    {"ELEMENT_SET_NO", "999"},
    {"REV_AT_EPOCH", "56636"},
    {"BSTAR", ".9508E-4"},
    {"MEAN_MOTION_DOT", ".4829E-4"},
    {"MEAN_MOTION_DDOT", "0"},
};

// The name as the encoding writes it: a JSON string with its quotes, XML
// text with its references.
inline std::string Csv(const std::string& name, const std::string& number) {
  std::string header = "OBJECT_NAME,NORAD_CAT_ID";
  std::string row = name + "," + number;
  for (const auto& [field, value] : kOmmFields) {
    header += "," + field;
    row += "," + value;
  }
  return header + "\r\n" + row + "\r\n";
}

inline std::string Json(const std::string& name, const std::string& number) {
  std::string object = "{\"OBJECT_NAME\":" + name + ",\"NORAD_CAT_ID\":" + number;
  for (const auto& [field, value] : kOmmFields) object += ",\"" + field + "\":\"" + value + "\"";
  return "[" + object + "}]";
}

inline std::string Xml(const std::string& name, const std::string& number) {
  std::string omm =
      "<omm><OBJECT_NAME>" + name + "</OBJECT_NAME><NORAD_CAT_ID>" + number + "</NORAD_CAT_ID>";
  for (const auto& [field, value] : kOmmFields)
    omm += "<" + field + ">" + value + "</" + field + ">";
  return "<ndm>" + omm + "</omm></ndm>";
}

inline std::string Kvn(const std::string& name, const std::string& number) {
  std::string message =
      "CCSDS_OMM_VERS = 2.0\r\nOBJECT_NAME = " + name + "\r\nNORAD_CAT_ID = " + number + "\r\n";
  for (const auto& [field, value] : kOmmFields) message += field + " = " + value + "\r\n";
  return message;
}

}  // namespace solvarra::testing
