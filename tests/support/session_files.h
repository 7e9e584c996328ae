// What the sessions' files hold: the usual old, QTH and element files and
// the pieces they are made of, the choices of a run given names, and the
// reading of a fixture under tests/data/ or examples/.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/command_line.h"
#include "run/run_config.h"

namespace solvarra::testing {

// The bytes of a fixture file (an empty string when it does not open).
inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Lines joined with CR LF, each ended by one.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A QTH file whose fifth line is `year`.
inline std::string QthFile(const std::string& year) {
  return CrLf({"Station", "51.5", "-0.1", "45", year});
}

// The 17 lines of an old slot with the given name and catalog line.
inline std::vector<std::string> OldSlot(const std::string& name, const std::string& catalog) {
  return {name,    catalog, "  293.500000", "98.7",       "120.5", ".0012345",
          "45.0",  "315.1", " 14.2",        " .00000010", "436.5", "0.0",
          "180.0", "12345", "BBAAJJ",       "1",          "1"};
}

// Slot `slot` of OldFile(): named SATn with catalog number 1000nU.
inline std::vector<std::string> OldRecord(int slot) {
  return OldSlot("SAT" + std::to_string(slot), std::to_string(10000 + slot) + "U");
}

// An old Keplerian file of 14 slots named SAT1..SAT14 with catalog numbers
// 10001U..10014U.
inline std::string OldFile() {
  std::vector<std::string> lines;
  for (int slot = 1; slot <= 14; ++slot) {
    auto record = OldRecord(slot);
    lines.insert(lines.end(), record.begin(), record.end());
  }
  return CrLf(lines);
}

// The bytes of `count` filler records.
inline std::string FillerRecords(int count) {
  std::string one =
      CrLf({".", ".", "1.000000000", "1.000000000", "2.000000000", "0.010000000", "3.000000000",
            "4.000000000", "5.0", "6.0", "145.0", "0.0", "180.0", "10000", "000A", "1", "2"});
  std::string all;
  for (int i = 0; i < count; ++i) all += one;
  return all;
}

// The usual files of a session: an old file, a QTH file for year 20 and an
// empty element file.
inline std::vector<std::pair<std::string, std::string>> UsualFiles() {
  return {{"KEPC.DAT", OldFile()}, {"qthc.dat", QthFile("20")}, {"elements.txt", ""}};
}

// The choices of a run whose command line holds `names` and no option.
inline run::RunConfig NamesGiven(std::vector<std::string> names,
                                 bool standard_input_is_terminal = false) {
  run::CommandLine line;
  line.names = std::move(names);
  return run::ConfigFor(
      line, {.has_terminal = true, .standard_input_is_terminal = standard_input_is_terminal});
}

}  // namespace solvarra::testing
