// Runs over published element sets: every refreshed record is checked field by
// field against its set, every other old satellite must come through unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "readers/nasa_reader.h"
#include "support/keplerian_records.h"
#include "support/memory_session.h"
#include "support/two_line_sets.h"

namespace solvarra::readers {
namespace {

using testing::ReadFile;
using testing::Record;
using testing::SplitCrLf;

// Both paths come from macros the build must define; the literal initialisation works only if they
// expand to string literals or something else std::string accepts.
const std::string kData = SOLVARRA_TEST_DATA;
const std::string kExamples = SOLVARRA_EXAMPLES;

using testing::TwoLineSet;

// The day count written for an epoch YYDDD.DDDDDDDD against the QTH year.
double RebasedDay(const std::string& epoch_field, double qth_year) {
  double epoch = std::stod(epoch_field);
  // The thousands are the two-digit year: 26133.42450843 gives year 26 and leaves day
  // 133.42450843.
  double year = std::trunc(epoch / 1000);
  // The length added is that of the QTH year, so against year 20 an epoch of 21001.5 becomes 1.5 +
  // 366 = 367.5. Epochs of the same or an earlier year keep their own day number.
  double year_length = std::fmod(qth_year, 4) == 0 ? 366 : 365;
  return epoch - year * 1000 + (year > qth_year ? year_length : 0);
}

// The record's lines taken from the set: every column as cut, the epoch as a
// number in a field of 12 with 6 decimals.
void ExpectRecordFromSet(const std::vector<std::string>& record, const TwoLineSet& set,
                         double qth_year) {
  SCOPED_TRACE(set.line1);
  // Columns count from 1 and both ends are included, so columns 3 to 8 are substr(2, 6).
  auto columns = [](const std::string& line, std::size_t first, std::size_t last) {
    return line.substr(first - 1, last - first + 1);
  };
  EXPECT_EQ(record[1], columns(set.line1, 3, 8));
  // The size must be settled first, because the next line indexes back from the end. A failure
  // here leaves only this helper, and the calling test goes on.
  ASSERT_EQ(record[2].size(), 12u);
  EXPECT_EQ(record[2][record[2].size() - 7], '.');
  // The set has eight decimals and the record six, so rounding may move the value by half of the
  // last decimal.
  EXPECT_NEAR(std::stod(record[2]), RebasedDay(columns(set.line1, 19, 32), qth_year), 5e-7);
  EXPECT_EQ(record[3], columns(set.line2, 9, 16));
  EXPECT_EQ(record[4], columns(set.line2, 18, 25));
  // The set leaves out the decimal point of this value, and the record writes it: 0007522 becomes
  // .0007522.
  EXPECT_EQ(record[5], "." + columns(set.line2, 27, 33));
  EXPECT_EQ(record[6], columns(set.line2, 35, 42));
  EXPECT_EQ(record[7], columns(set.line2, 44, 51));
  EXPECT_EQ(record[8], columns(set.line2, 52, 63));
  EXPECT_EQ(record[9], columns(set.line1, 34, 43));
  EXPECT_EQ(record[13], columns(set.line2, 64, 68));
}

class NasaRealDataTest : public ::testing::Test {
 protected:
  NasaRealDataTest() {
    // Each test gets a fresh fixture, so files one test replaces are back for the next.
    session_.files().Put("KEPC.DAT", ReadFile(kExamples + "/KEPC.DAT"));
    session_.files().Put("qthc.dat", ReadFile(kExamples + "/qthc.dat"));
  }
  testing::MemorySession session_;
};

TEST_F(NasaRealDataTest, AnUpdateRefreshesTheExampleFileFromPublishedSets) {
  // Taken before any run, so both inputs are compared with the same old records.
  std::vector<std::string> old_lines = SplitCrLf(session_.files().Contents("KEPC.DAT"));
  for (const std::string& input :
       std::vector<std::string>{kData + "/active.txt", kExamples + "/nasa.txt"}) {
    SCOPED_TRACE(input);
    session_.files().Put("elements.txt", ReadFile(input));
    ASSERT_EQ(session_.Run({"elements.txt", "KEPC.NEW", "KEPC.DAT"}, "\rUN").kind,
              end::EndKind::kNormal);
    std::map<std::string, TwoLineSet> by_catalog;
    // emplace keeps the first set when a catalog number comes twice in the input.
    for (const TwoLineSet& set : testing::ReadTwoLineSets(input))
      by_catalog.emplace(set.line1.substr(2, 5), set);

    std::vector<std::string> lines = SplitCrLf(session_.files().Contents("KEPC.NEW"));
    // 15 records of 17 lines: the 14 satellites and one filler record.
    ASSERT_EQ(lines.size(), 255u);
    std::map<std::string, int> seen;
    for (int index = 1; index <= 14; ++index) {
      std::vector<std::string> record = Record(lines, index);
      std::string catalog = record[1].substr(0, 5);
      int slot = 1;
      while (Record(old_lines, slot)[1].substr(0, 5) != catalog) ASSERT_LE(++slot, 14) << catalog;
      std::vector<std::string> old = Record(old_lines, slot);
      ++seen[catalog];
      EXPECT_EQ(record[0], old[0]);
      for (int line : {11, 12, 13, 15, 16, 17}) EXPECT_EQ(record[line - 1], old[line - 1]);
      auto set = by_catalog.find(catalog);
      if (set != by_catalog.end()) {
        ExpectRecordFromSet(record, set->second, 20);
      } else {
        EXPECT_EQ(record, old);  // carried forward unchanged
      }
    }
    // Each of the 14 records matched an old one, so 14 different numbers mean that none was lost
    // or doubled.
    EXPECT_EQ(seen.size(), 14u);  // every old satellite once
    EXPECT_EQ(Record(lines, 15), SplitCrLf(testing::FillerRecords(1)));
  }
}

TEST_F(NasaRealDataTest, AReloadTakesTheFirstFourteenVerificationSets) {
  // Each set keeps the comment line before its line 1 as its name line; the
  // other comment lines go.
  std::vector<TwoLineSet> sets = testing::ReadTwoLineSets(kData + "/sgp4-verification.tle");
  std::string input;
  for (const TwoLineSet& set : sets)
    input += set.name + "\r\n" + set.line1 + "\r\n" + set.line2 + "\r\n";
  session_.files().Put("verification.tle", input);
  // Replaces the fixture's file; its "0" goes with the year 0 passed to ExpectRecordFromSet below.
  session_.files().Put("qthc.dat", testing::QthFile("0"));

  ASSERT_EQ(
      session_.Run({"verification.tle", "KEPC.NEW", "KEPC.DAT"}, "\rRN" + std::string(14, 'Y'))
          .kind,
      end::EndKind::kNormal);
  EXPECT_FALSE(session_.terminal().RanOutOfKeys());
  std::vector<std::string> lines = SplitCrLf(session_.files().Contents("KEPC.NEW"));
  ASSERT_EQ(lines.size(), 255u);
  for (int index = 1; index <= 14; ++index) {
    std::vector<std::string> record = Record(lines, index);
    // Records must follow the order of the input, and the file must hold at least 14 sets for this
    // index to be valid.
    const TwoLineSet& set = sets[index - 1];
    EXPECT_EQ(record[0], set.name.substr(0, 80));
    ExpectRecordFromSet(record, set, 0);
    // The last three lines have no source in a set, so a reload is expected to give them these
    // fixed values.
    EXPECT_EQ(std::vector<std::string>(record.begin() + 14, record.end()),
              (std::vector<std::string>{"XXXXXXX", "1", "1"}));
  }
  EXPECT_EQ(Record(lines, 15), SplitCrLf(testing::FillerRecords(1)));
}

}  // namespace
}  // namespace solvarra::readers
