// AMSAT labelled element blocks for tests, laid out as the bulletins publish
// them: each value right-aligned to end in column 31 (the epoch fills columns
// 18 to 31), units after it, and a checksum line that closes the block.
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

namespace solvarra::testing {

struct AmsatSet {
  std::string name = "SAT3";
  std::string catalog = "10003";
  std::string epoch = "20300.89107080";
  std::string element_set = "999";
  std::string inclination = "90.1616";
  std::string node = "30.5332";
  std::string eccentricity = "0.0027149";
  std::string perigee = "26.0422";
  std::string anomaly = "86.0803";
  std::string motion = "13.73431085";
  std::string decay = "2.30e-06";
  std::string revolution = "78849";
  std::string checksum = "312";
};

constexpr std::size_t kAmsatValueEnd = 31;

// "label:" and blanks, the value ending in column 31 (or after one blank when
// the label is too long for that), then a blank and the unit if there is one.
inline std::string LabelledLine(const std::string& label, const std::string& value,
                                const std::string& unit = "") {
  std::string line = label + ":";
  std::size_t used = line.size() + value.size();
  line += std::string(used < kAmsatValueEnd ? kAmsatValueEnd - used : 1, ' ') + value;
  return unit.empty() ? line : line + " " + unit;
}

// The 13 lines of one block.
inline std::vector<std::string> AmsatBlock(const AmsatSet& set) {
  return {"Satellite: " + set.name,
          "Catalog number: " + set.catalog,
          "Epoch time:      " + set.epoch,
          LabelledLine("Element set", set.element_set),
          LabelledLine("Inclination", set.inclination, "deg"),
          LabelledLine("RA of node", set.node, "deg"),
          LabelledLine("Eccentricity", set.eccentricity),
          LabelledLine("Arg of perigee", set.perigee, "deg"),
          LabelledLine("Mean anomaly", set.anomaly, "deg"),
          LabelledLine("Mean motion", set.motion, "rev/day"),
          LabelledLine("Decay rate", set.decay, "rev/day^2"),
          LabelledLine("Epoch rev", set.revolution),
          LabelledLine("Checksum", set.checksum)};
}

// What a bulletin puts around its blocks.
inline std::vector<std::string> BulletinHeader() {
  return {"From: orbits@example.org",
          "Subject: [orbits] ORBITAL ELEMENTS 300.AMSAT",
          "",
          "HR AMSAT ORBITAL ELEMENTS FOR THE AMATEUR RADIO SATELLITES",
          "FROM WA5QGD FORT WORTH,TX October 26, 2020",
          "TO ALL RADIO AMATEURS BT",
          ""};
}
inline std::vector<std::string> BulletinFooter() {
  return {"/EX", "", "Sent via the orbits list: to unsubscribe, write to the list owner."};
}

// Columns first..last of a line, blanks at both ends removed.
inline std::string TrimmedColumns(const std::string& line, std::size_t first, std::size_t last) {
  std::string field = line.size() >= first ? line.substr(first - 1, last - first + 1) : "";
  field.erase(0, field.find_first_not_of(' '));
  field.erase(field.find_last_not_of(' ') + 1);
  return field;
}

// A decimal text in the shortest exponent form that reads back as the same
// number, the way the bulletins give the decay rate.
inline std::string ExponentForm(const std::string& decimal) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, std::strtod(decimal.c_str(), nullptr),
                              std::chars_format::scientific);
  return std::string(text, result.ptr);
}

// The AMSAT form of one NASA two-line set.
inline AmsatSet AmsatSetFromNasa(const std::string& name, const std::string& line1,
                                 const std::string& line2) {
  AmsatSet set;
  set.name = TrimmedColumns(name, 1, name.size());
  set.catalog = line1.substr(2, 5);
  set.epoch = line1.substr(18, 14);
  set.element_set = TrimmedColumns(line1, 65, 68);
  set.inclination = TrimmedColumns(line2, 9, 16);
  set.node = TrimmedColumns(line2, 18, 25);
  set.eccentricity = "0." + line2.substr(26, 7);
  set.perigee = TrimmedColumns(line2, 35, 42);
  set.anomaly = TrimmedColumns(line2, 44, 51);
  set.motion = TrimmedColumns(line2, 53, 63);
  set.decay = ExponentForm(line1.substr(33, 10));
  set.revolution = TrimmedColumns(line2, 64, 68);
  set.checksum = line2.substr(68, 1);
  return set;
}

}  // namespace solvarra::testing
