// Published two-line sets written as OMM CSV and KVN, in the number forms
// the sources use, must give the Keplerian file that the two-line file
// gives, byte for byte but for the names (the two-line names are padded).
// The encodings are written here from the two-line columns by hand, without
// the program's code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/nasa_reader.h"
#include "support/keplerian_records.h"
#include "support/memory_session.h"
#include "support/two_line_sets.h"

namespace solvarra::readers {
namespace {

using testing::ReadFile;
using testing::SplitCrLf;

const std::string kData = SOLVARRA_TEST_DATA;
const std::string kExamples = SOLVARRA_EXAMPLES;

using testing::TwoLineSet;

std::string Trim(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Columns(const std::string& line, std::size_t first, std::size_t last) {
  return line.substr(first - 1, last - first + 1);
}

// A plain decimal ("51.6310", "-.00000406") in the form `form` picks:
// as written, with a leading zero, with trailing zeros, or with an exponent.
std::string InForm(std::string plain, int form) {
  bool negative = plain.starts_with('-');
  if (negative) plain.erase(0, 1);
  if (plain.starts_with('.')) plain.insert(0, "0");
  std::string sign = negative ? "-" : "";
  switch (form) {
    case 0:
      return sign + plain;
    case 1:
      return sign + (plain.starts_with("0.") ? plain.substr(1) : plain);
    case 2:
      return sign + (plain.find('.') == std::string::npos ? plain : plain + "00");
    default: {
      // d.dddE±n from the digits and the point's place.
      std::size_t point = plain.find('.');
      std::string digits = plain;
      if (point != std::string::npos)
        digits.erase(point, 1);
      else
        point = plain.size();
      std::size_t first = digits.find_first_not_of('0');
      if (first == std::string::npos) return sign + "0E0";
      int exponent = static_cast<int>(point) - static_cast<int>(first) - 1;
      std::string mantissa = digits.substr(first, 1);
      if (first + 1 < digits.size()) mantissa += "." + digits.substr(first + 1);
      return sign + mantissa + "E" + std::to_string(exponent);
    }
  }
}

// YYDDD.DDDDDDDD as an ISO date and time: the fraction's 8 decimals of a day
// are a whole number of 0.000864 s, so 6 decimals of a second hold it exactly.
std::string IsoEpoch(const std::string& epoch) {
  int year = std::stoi(epoch.substr(0, 2));
  year += year < 57 ? 2000 : 1900;
  int day = std::stoi(epoch.substr(2, 3));
  long long micro = std::stoll(epoch.substr(6, 8)) * 864;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int month = 0;
  for (;;) {
    int length = kDays[month] + (month == 1 && leap ? 1 : 0);
    if (day <= length) break;
    day -= length;
    ++month;
  }
  auto two = [](long long value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
  };
  std::string fraction = std::to_string(micro % 1'000'000);
  fraction.insert(0, 6 - fraction.size(), '0');
  return std::to_string(year) + "-" + two(month + 1) + "-" + two(day) + "T" +
         two(micro / 3'600'000'000LL) + ":" + two(micro / 60'000'000 % 60) + ":" +
         two(micro / 1'000'000 % 60) + "." + fraction;
}

// The fields of a set in the order of the main source's header.
std::vector<std::pair<std::string, std::string>> Fields(const TwoLineSet& set, int form) {
  const std::string& l1 = set.line1;
  const std::string& l2 = set.line2;
  std::string decay = Trim(Columns(l1, 34, 43));
  return {
      {"OBJECT_NAME", Trim(set.name)},
      {"OBJECT_ID", Trim(Columns(l1, 10, 17))},
      {"EPOCH", IsoEpoch(Columns(l1, 19, 32))},
      {"MEAN_MOTION", InForm(Trim(Columns(l2, 53, 63)), form)},
      {"ECCENTRICITY", InForm("." + Columns(l2, 27, 33), form)},
      {"INCLINATION", InForm(Trim(Columns(l2, 9, 16)), form)},
      {"RA_OF_ASC_NODE", InForm(Trim(Columns(l2, 18, 25)), form)},
      {"ARG_OF_PERICENTER", InForm(Trim(Columns(l2, 35, 42)), form)},
      {"MEAN_ANOMALY", InForm(Trim(Columns(l2, 44, 51)), form)},
      {"EPHEMERIS_TYPE", Columns(l1, 63, 63)},
      {"CLASSIFICATION_TYPE", Columns(l1, 8, 8)},
      {"NORAD_CAT_ID", std::to_string(std::stoi(Columns(l1, 3, 7)))},
      {"ELEMENT_SET_NO", Trim(Columns(l1, 65, 68))},
      {"REV_AT_EPOCH", std::to_string(std::stoi(Columns(l2, 64, 68)))},
      {"BSTAR", "0"},
      {"MEAN_MOTION_DOT", InForm(decay, form)},
      {"MEAN_MOTION_DDOT", "0"},
  };
}

std::string CsvValue(const std::string& value) {
  if (value.find_first_of(",\"") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Csv(const std::vector<TwoLineSet>& sets) {
  std::string csv = "\xEF\xBB\xBF";
  for (const auto& [name, value] : Fields(sets[0], 0)) csv += name + ",";
  csv.back() = '\n';
  for (std::size_t index = 0; index < sets.size(); ++index) {
    std::string row;
    for (const auto& [name, value] : Fields(sets[index], static_cast<int>(index % 4))) {
      row += CsvValue(value) + ",";
    }
    row.pop_back();
    csv += row + "\r\n";
  }
  return csv;
}

std::string Kvn(const std::vector<TwoLineSet>& sets) {
  std::string kvn;
  for (std::size_t index = 0; index < sets.size(); ++index) {
    kvn += "CCSDS_OMM_VERS = 2.0\nCOMMENT converted by hand\nCENTER_NAME = EARTH\n";
    for (const auto& [name, value] : Fields(sets[index], static_cast<int>(index % 4))) {
      kvn += name + " = " + value + (name == "INCLINATION" ? " [deg]\n" : "\n");
    }
    kvn += "\n";
  }
  return kvn;
}

// The file's bytes with every record's name line without trailing blanks.
std::string WithTrimmedNames(const std::string& bytes) {
  std::vector<std::string> lines = SplitCrLf(bytes);
  for (std::size_t index = 0; index < lines.size(); index += 17) {
    lines[index].erase(lines[index].find_last_not_of(' ') + 1);
  }
  return testing::CrLf(lines);
}

class OmmRealDataTest : public ::testing::Test {
 protected:
  OmmRealDataTest() {
    session_.files().Put("KEPC.DAT", ReadFile(kExamples + "/KEPC.DAT"));
    session_.files().Put("qthc.dat", ReadFile(kExamples + "/qthc.dat"));
    sets_ = testing::ReadTwoLineSets(kData + "/active.txt");
    session_.files().Put("active.txt", ReadFile(kData + "/active.txt"));
    session_.files().Put("active.csv", Csv(sets_));
    session_.files().Put("active.kvn", Kvn(sets_));
  }
  std::string Convert(const std::string& input, const std::string& keys) {
    end::RunEnd end = session_.Run({input, "KEPC.NEW", "KEPC.DAT"}, "\r" + keys);
    EXPECT_EQ(end.kind, end::EndKind::kNormal) << input;
    EXPECT_FALSE(session_.terminal().RanOutOfKeys()) << input;
    return WithTrimmedNames(session_.files().Contents("KEPC.NEW"));
  }
  testing::MemorySession session_;
  std::vector<TwoLineSet> sets_;
};

TEST_F(OmmRealDataTest, CsvAndKvnGiveTheTwoLineFilesRecordsInAnUpdate) {
  std::string two_line = Convert("active.txt", "UN");
  EXPECT_EQ(Convert("active.csv", "UN"), two_line);
  EXPECT_EQ(Convert("active.kvn", "UN"), two_line);
}

TEST_F(OmmRealDataTest, CsvAndKvnGiveTheSameRecordsInAReload) {
  // Every 200th satellite asked about is taken, up to the 14 slots. A name
  // that a two-line file cannot hold (a designator, "2015-049A") is asked
  // about only in the OMM runs, and declined there.
  std::string two_line_keys = "RN";
  std::string omm_keys = "RN";
  int asked = 0;
  int taken = 0;
  for (const TwoLineSet& set : sets_) {
    if (taken == 14) break;
    if (!IsNasaNameLine(text::ShortString(set.name))) {
      omm_keys += 'N';
      continue;
    }
    bool take = asked++ % 200 == 7;
    two_line_keys += take ? 'Y' : 'N';
    omm_keys += take ? 'Y' : 'N';
    taken += take;
  }
  std::string two_line = Convert("active.txt", two_line_keys);
  EXPECT_EQ(Convert("active.csv", omm_keys), two_line);
  EXPECT_EQ(Convert("active.kvn", omm_keys), two_line);
}

}  // namespace
}  // namespace solvarra::readers
