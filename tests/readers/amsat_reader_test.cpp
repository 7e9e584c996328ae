#include "readers/amsat_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "support/amsat_bulletin.h"
#include "support/keplerian_records.h"
#include "support/memory_session.h"
#include "support/reader_run.h"

namespace solvarra::readers {
namespace {

using testing::AmsatBlock;
using testing::AmsatSet;
using testing::CrLf;
using testing::Join;
using testing::SplitCrLf;
using Lines = std::vector<std::string>;

// `more` must not be `lines` itself: inserting a vector's own range into it is undefined.
void Append(Lines& lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

// The record written for the default AmsatSet refreshing old slot SAT3.
Lines Sat3Record() {
  return {"SAT3",     "10003",    "  300.891071", "90.1616 ",  "30.5332 ", "0.0027149",
          "26.0422 ", "86.0803 ", "13.73431085 ", "2.30e-06 ", "436.5",    "0.0",
          "180.0",    "78849",    "BBAAJJ",       "1",         "1"};
}

// Matches old slot 5 by its catalog number alone, as the name differs from SAT5.
AmsatSet Sat5Set() {
  AmsatSet set;
  set.name = "AO-5";
  set.catalog = "10005";
  set.epoch = "21001.25000000";
  set.inclination = "101.8190";
  set.revolution = "5912";
  return set;
}

// The old slots of testing::OldFile() in slot order, but those given.
Lines CarriedSlots(std::initializer_list<int> refreshed) {
  // The gaps close up: with 3 and 5 given, slots 1, 2, 4 and 6 to 14 follow one another as 12
  // records.
  Lines all;
  for (int slot = 1; slot <= 14; ++slot) {
    if (std::find(refreshed.begin(), refreshed.end(), slot) != refreshed.end()) continue;
    Append(all, testing::OldRecord(slot));
  }
  return all;
}

class AmsatReaderTest : public testing::ReaderTest<InputFormat::kAmsat> {};

TEST_F(AmsatReaderTest, AnUpdateRefreshesTheMatchingBlocksBetweenHeaderAndFooterText) {
  AmsatSet sat3;
  sat3.name = "AO-3";
  AmsatSet unknown;
  unknown.name = "NEWSAT";
  unknown.catalog = "40000";
  Lines bulletin = Join({testing::BulletinHeader(),
                         AmsatBlock(sat3),
                         {""},
                         AmsatBlock(unknown),
                         {""},
                         AmsatBlock(Sat5Set()),
                         testing::BulletinFooter()});
  std::string crlf = CrLf(bulletin);
  std::string lf = crlf;
  for (std::size_t at = lf.find('\r'); at != std::string::npos; at = lf.find('\r')) lf.erase(at, 1);
  // As published, as saved on a system that ends lines with a line feed, and
  // as saved from packet with a Ctrl-Z after the text.
  for (const std::string& bytes : {crlf, lf, crlf + "\x1aSatellite: JUNK\r\n"}) {
    ASSERT_EQ(Update(bytes).kind, end::EndKind::kNormal);
    Lines sat5 = {"SAT5",     "10005",    "  367.250000", "101.8190 ", "30.5332 ", "0.0027149",
                  "26.0422 ", "86.0803 ", "13.73431085 ", "2.30e-06 ", "436.5",    "0.0",
                  "180.0",    "5912",     "BBAAJJ",       "1",         "1"};
    Lines expected = Join({Sat3Record(), sat5, CarriedSlots({3, 5})});
    EXPECT_EQ(run_.NewFile(), CrLf(expected) + testing::FillerRecords(1));
    // Every block is listed; the matched ones mark their old slots.
    EXPECT_EQ(Shown("input: "), (Lines{"AO-3", "NEWSAT", "AO-5"}));
    EXPECT_EQ(Shown("slot "), (Lines{"3: SAT3", "5: SAT5"}));
    EXPECT_EQ(Shown("updated: "), (Lines{"SAT3", "SAT5"}));
  }
}

TEST_F(AmsatReaderTest, ReloadAsksAboutEveryBlockAndTheDeclinedOnesCostNoSlot) {
  AmsatSet declined;
  declined.catalog = "40000";
  Lines first = AmsatBlock(declined);
  first[0] = "== Satellite: X-1   ";  // text in front stays in the name, trailing blanks go
  AmsatSet unmatched;
  unmatched.name = "X-2";
  unmatched.catalog = "40001";
  ASSERT_EQ(Reload(Join({first, AmsatBlock(Sat5Set()), AmsatBlock(unmatched)}), "NYY").kind,
            end::EndKind::kNormal);
  EXPECT_EQ(Shown("ask: "), (Lines{"== X-1: N", "AO-5: Y", "X-2: Y"}));
  EXPECT_EQ(run_.free_slots, 12);
  Lines output = Output();
  ASSERT_EQ(output.size(), 15u * 17u);
  // A matched satellite takes the old slot's name and retained lines, an
  // unmatched one its own name and the defaults.
  EXPECT_EQ(output[0], "SAT5");
  EXPECT_EQ(Lines(output.begin() + 10, output.begin() + 17),
            Lines({"436.5", "0.0", "180.0", "5912", "BBAAJJ", "1", "1"}));
  EXPECT_EQ(output[17], "X-2");
  EXPECT_EQ(output[18], "40001");
  EXPECT_EQ(Lines(output.begin() + 27, output.begin() + 34),
            Lines({"145.0", "0.00000000", "180.00000000", "78849", "XXXXXXX", "1", "1"}));
  EXPECT_EQ(SplitCrLf(testing::FillerRecords(13)), Lines(output.begin() + 34, output.end()));
}

TEST_F(AmsatReaderTest, StopsAtOnceAfterTheFourteenthChosenSatellite) {
  Lines input;
  for (int n = 1; n <= 16; ++n) {
    AmsatSet set;
    set.name = "N" + std::to_string(n);
    set.catalog = std::to_string(40000 + n);
    if (n > 14) set.epoch = "not a number";  // never examined
    Append(input, AmsatBlock(set));
  }
  ASSERT_EQ(Reload(input, std::string(16, 'Y')).kind, end::EndKind::kNormal);
  EXPECT_EQ(Shown("ask: ").size(), 14u);
  EXPECT_EQ(run_.free_slots, 0);
  Lines output = Output();
  ASSERT_EQ(output.size(), 15u * 17u);
  EXPECT_EQ(output[13 * 17], "N14");
  EXPECT_EQ(output[14 * 17], ".");
}

TEST_F(AmsatReaderTest, AnInputWithoutASatelliteLineWritesNothing) {
  Lines input = Join({testing::BulletinHeader(),
                      {"Satellite:AO-7", "satellite: AO-7", "Satellite"},
                      testing::BulletinFooter()});
  ASSERT_EQ(Reload(input, "").kind, end::EndKind::kNormal);
  EXPECT_EQ(run_.NewFile(), testing::FillerRecords(15));
  EXPECT_EQ(run_.free_slots, 14);
  EXPECT_EQ(run_.display.calls, Lines{});
}

TEST_F(AmsatReaderTest, ExtraBlanksAfterTheCatalogLabelStayInTheCatalogNumber) {
  Lines block = AmsatBlock({});
  block[1] = "Catalog number:   10003";
  // An update: listed, but no old slot matches.
  ASSERT_EQ(Update(block).kind, end::EndKind::kNormal);
  EXPECT_EQ(Shown("input: "), Lines{"SAT3"});
  EXPECT_EQ(run_.NewFile(), testing::OldFile() + testing::FillerRecords(1));
  // A reload: the record's catalog line has no blanks.
  ASSERT_EQ(Reload(block, "Y").kind, end::EndKind::kNormal);
  EXPECT_EQ(Output()[1], "10003");
  EXPECT_EQ(Output()[10], "145.0");
}

// A number keys and is written in its five characters, as the two-line set
// of the same satellite gives it (Alpha-5 past 99999), leading zeros counting
// for nothing; a plain five-digit number stands as written.
TEST_F(AmsatReaderTest, ANumberKeysAndIsWrittenInItsFiveCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"100001", "A0001"},       {"339999", "Z9999"}, {"100000", "A0000"}, {"0100001", "A0001"},
      {"000100001 x", "A0001 "}, {"99999", "99999"},  {"07530", "07530"},  {"00000", "00000"},
      {"7530", "07530"},         {"025544", "25544"}, {"7530A", "7530A"},  // not digits alone
  };
  for (const auto& [number, written] : cases) {
    SCOPED_TRACE(number);
    Lines block = AmsatBlock({});
    block[1] = std::string("Catalog number: ") + number;
    std::vector<std::string> old = SplitCrLf(testing::OldFile());
    old[1] = "A0001";
    run_.old_file = CrLf(old);
    ASSERT_EQ(Reload(block, "Y").kind, end::EndKind::kNormal);
    Lines output = Output();
    EXPECT_EQ(output[1], written);
    // Slot 1 matched; a text with a word after the number keys as it stands.
    EXPECT_EQ(output[0], std::string(written) == "A0001" ? "SAT1" : "SAT3");
  }
}

// A number past Z9999 fits no record: a reload does not offer it.
TEST_F(AmsatReaderTest, ANumberPastZ9999IsNotOffered) {
  for (const char* number : {"340000", "0340000", "1000000"}) {
    SCOPED_TRACE(number);
    Lines block = AmsatBlock({});
    block[1] = std::string("Catalog number: ") + number;
    ASSERT_EQ(Reload(Join({block, AmsatBlock({})}), "Y").kind, end::EndKind::kNormal);
    EXPECT_EQ(run_.display.calls.at(0),
              "not offered: Number " + std::string(number) + " too large: SAT3");
    EXPECT_EQ(Shown("ask: "), Lines{"SAT3: Y"});
    Lines output = Output();
    EXPECT_EQ(output[1], "10003");
    EXPECT_EQ(output[17], ".");  // only the one record
  }
}

TEST_F(AmsatReaderTest, ASatelliteLineWhereTheCatalogLineIsDueIsTakenForIt) {
  AmsatSet third;
  third.name = "X-3";
  third.catalog = "40003";
  Lines input = Join({{"Satellite: A"}, AmsatBlock(Sat5Set()), AmsatBlock(third)});
  ASSERT_EQ(Reload(input, "NY").kind, end::EndKind::kNormal);
  EXPECT_EQ(Shown("ask: "), (Lines{"A: N", "X-3: Y"}));  // AO-5 is never asked about
  EXPECT_EQ(Output()[0], "X-3");
}

// The epoch is read from columns 18 to 31 of block line 3, whatever its label.
TEST_F(AmsatReaderTest, TheEpochFieldIsColumns18To31) {
  // A null written line: the epoch is refused.
  struct Case {
    const char* line;
    const char* written;
  };
  const Case cases[] = {
      {"Epoch time:      20300.89107080", "  300.891071"},
      {"Epoch time:      21001.25000000", "  367.250000"},  // 20 is a leap year
      {"Epoch time:      20300.5", "  300.500000"},
      {"Epoch:           20300.89107080 UTC", "  300.891071"},
      {"Epoch time:      20300.8910708 ", nullptr},  // a blank follows the number
      {"Epoch time:      20300,89107080", nullptr},
      {"Epoch time:     20300.89107080", nullptr},    // the number begins in column 17
      {"Epoch time:       20300.89107080", nullptr},  // and here it ends in column 32
      {"", nullptr},                                  // a blank line after the catalog line
  };
  for (const Case& c : cases) {
    Lines block = AmsatBlock({});
    if (*c.line == '\0') {
      block.insert(block.begin() + 2, "");  // the block's lines move down by one
    } else {
      block[2] = c.line;
    }
    end::RunEnd end = Update(block);
    Lines output = Output();
    if (c.written != nullptr) {
      EXPECT_EQ(end.kind, end::EndKind::kNormal) << c.line;
      EXPECT_EQ(end.ExitStatus(), 0) << c.line;
      EXPECT_EQ(output.size(), 15u * 17u) << c.line;
      EXPECT_EQ(output.size() > 2 ? output[2] : "", c.written) << c.line;
      continue;
    }
    EXPECT_EQ(end.kind, end::EndKind::kDataFailure) << c.line;
    EXPECT_EQ(end.ExitStatus(), 65) << c.line;
    EXPECT_EQ(run_.display.calls.back(), "error: Error in epoch date") << c.line;
    EXPECT_EQ(Shown("input: "), Lines{"SAT3"}) << c.line;  // the message below it
  }
}

TEST_F(AmsatReaderTest, AnEpochBeforeTheQthYearEndsTheRunWithItsMessage) {
  AmsatSet set;
  set.epoch = "19300.50000000";
  EXPECT_EQ(Update(AmsatBlock(set)).kind, end::EndKind::kDataFailure);
  EXPECT_EQ(Shown("error: ").at(0),
            "ERROR - QTH year date is  20 and is later than epoch year in keplerian data of  19");
}

// A value line without its label ends the run where it stands.
TEST_F(AmsatReaderTest, ABrokenBlockEndsTheRun) {
  struct Case {
    const char* what;
    std::function<void(Lines&)> change;
  };
  const Case cases[] = {
      {"catalog label without its blank", [](Lines& b) { b[1] = "Catalog number:10003"; }},
      {"inclination label without its blank", [](Lines& b) { b[4] = "Inclination:90.1616"; }},
      {"node label in other letter case", [](Lines& b) { b[5] = "RA of Node: 30.5332"; }},
      {"no decay label", [](Lines& b) { b[10] = "Decay:  2.30e-06"; }},
      {"no epoch rev label", [](Lines& b) { b[11] = "Rev at epoch: 78849"; }},
      {"blank line after the epoch", [](Lines& b) { b.insert(b.begin() + 3, ""); }},
      {"blank line after the mean motion", [](Lines& b) { b.insert(b.begin() + 10, ""); }},
      {"input ends after the node", [](Lines& b) { b.resize(6); }},
  };
  for (const Case& c : cases) {
    Lines block = AmsatBlock({});
    c.change(block);
    end::RunEnd end = Update(block);
    EXPECT_EQ(end.kind, end::EndKind::kDataFailure) << c.what;
    EXPECT_EQ(end.ExitStatus(), 65) << c.what;
    EXPECT_EQ(run_.display.calls.back(), "invalid: Error in input data, program aborted") << c.what;
    EXPECT_EQ(Shown("input: "), Lines{"SAT3"}) << c.what;
  }
}

// --- The same real element sets in both formats ---

struct NasaSet {
  std::string name, line1, line2;
};

std::vector<NasaSet> ReadNasaSets(const std::string& bytes) {
  Lines lines = SplitCrLf(bytes);
  std::vector<NasaSet> sets;
  // Reads whole groups of three; one or two lines left over at the end are dropped, not read past.
  for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
    sets.push_back({lines[i], lines[i + 1], lines[i + 2]});
  }
  return sets;
}

// The records of an update of the example Keplerian file from `input`.
std::vector<Lines> UpdateExampleFile(const std::string& input, std::string_view format_key) {
  testing::MemorySession session;
  session.files().Put("KEPC.DAT", testing::ReadFile(SOLVARRA_EXAMPLES "/KEPC.DAT"));
  session.files().Put("qthc.dat", testing::ReadFile(SOLVARRA_EXAMPLES "/qthc.dat"));
  session.files().Put("elements.txt", input);
  EXPECT_EQ(session.RunWithFiles("u" + std::string(format_key)).kind, end::EndKind::kNormal);
  EXPECT_EQ(session.state().free_slots, 0);
  Lines lines = SplitCrLf(session.files().Contents("KEPC.NEW"));
  std::vector<Lines> records;
  for (std::size_t at = 0; at + 17 <= lines.size(); at += 17) {
    records.emplace_back(lines.begin() + at, lines.begin() + at + 17);
  }
  return records;
}

double Number(const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, and only blanks may follow: "90.1616 "
  // passes, "90.16x" does not. Text without a number leaves `end` at its start and fails too,
  // unless it is blank.
  EXPECT_EQ(std::string(end).find_first_not_of(' '), std::string::npos) << '"' << text << '"';
  return value;
}

TEST(AmsatReaderRealDataTest, AnAmsatBulletinOfTheActiveSetsGivesTheNumbersOfTheNasaRun) {
  std::string nasa = testing::ReadFile(SOLVARRA_TEST_DATA "/active.txt");
  Lines bulletin = testing::BulletinHeader();
  for (const NasaSet& set : ReadNasaSets(nasa)) {
    Append(bulletin, AmsatBlock(testing::AmsatSetFromNasa(set.name, set.line1, set.line2)));
    bulletin.push_back("");
  }
  Append(bulletin, testing::BulletinFooter());
  // More than 39000 lines: an empty or cut data file would otherwise leave little to compare.
  ASSERT_GT(bulletin.size(), 3000u * 13u);

  std::vector<Lines> from_nasa = UpdateExampleFile(nasa, "n");
  std::vector<Lines> from_amsat = UpdateExampleFile(CrLf(bulletin), "a");
  ASSERT_EQ(from_nasa.size(), 15u);
  ASSERT_EQ(from_amsat.size(), 15u);
  for (std::size_t r = 0; r < 14; ++r) {
    const Lines& n = from_nasa[r];
    const Lines& a = from_amsat[r];
    SCOPED_TRACE(n[0]);
    EXPECT_NE(n[10], "145.0");  // refreshed from an old slot, not written with defaults
    // Lines count from 1, hence the - 1. These seven come from the old slot and not from the
    // bulletin, so both runs must write the same text.
    for (int line : {1, 11, 12, 13, 15, 16, 17}) EXPECT_EQ(a[line - 1], n[line - 1]) << line;
    EXPECT_EQ(a[1], n[1].substr(0, 5));  // NASA adds the classification letter
    // Compared by value, since the two formats may write the same number with other blanks or
    // zeros. The equality is exact, with no tolerance for a lost digit.
    for (int line : {3, 4, 5, 6, 7, 8, 9, 10, 14}) {
      EXPECT_EQ(Number(a[line - 1]), Number(n[line - 1]))
          << line << ": " << a[line - 1] << " / " << n[line - 1];
    }
  }
  EXPECT_EQ(from_amsat[14], from_nasa[14]);  // the filler record
}

}  // namespace
}  // namespace solvarra::readers
