/*
 * Drives the NASA two-line reader through a fixture that offers an update or a reload over given
 * input lines and records what the reader displays. An update refreshes the old slots whose
 * catalog key matches and carries the others forward; a reload asks about each satellite and
 * writes the chosen ones. The tests compare the new file, which holds 15 records of 17 lines, 14
 * for satellites and a closing filler, and the recorded display calls, whose prefixes such as
 * "input: " and "slot " tell the kinds apart. Failures are checked by message, kind and the number
 * of satellites listed first.
 */
#include "readers/nasa_reader.h"

#include <gtest/gtest.h>

#include "support/keplerian_records.h"
#include "support/reader_run.h"

namespace solvarra::readers {
namespace {

using testing::CrLf;
using testing::Join;
using testing::NasaSet;
using testing::OldRecord;
using testing::OldSlot;
using testing::Record;
using testing::SplitCrLf;
using Lines = std::vector<std::string>;

// The record written for NasaSet(name, catalog) with the default epoch and
// QTH year 20, refreshing an old slot made by OldSlot(old_name, ...).
std::vector<std::string> FreshRecord(const std::string& name, const std::string& catalog) {
  return {name,       catalog + "U", "  300.903635", "101.8190",   "269.9900", ".0012460",
          "109.9628", "273.2695",    " 12.53645810", "-.00000020", "436.5",    "0.0",
          "180.0",    "10246",       "BBAAJJ",       "1",          "1"};
}

class NasaReaderTest : public testing::ReaderTest<InputFormat::kNasa> {};

TEST_F(NasaReaderTest, AnUpdateRefreshesMatchedSlotsAndCarriesTheRestForward) {
  // STRANGER has a number that no old slot holds, so an update lists it but writes nothing for it.
  auto end = Update(Join({NasaSet("FRESH 3     ", "10003"), NasaSet("STRANGER", "99999"),
                          NasaSet("FRESH 5", "10005")}));
  ASSERT_EQ(end.kind, end::EndKind::kNormal);

  // Refreshed records come first in input order and bear the old slots' names; the 12 unmatched
  // slots follow in slot order. With one filler that makes 15 records.
  std::vector<std::string> expected =
      Join({FreshRecord("SAT3", "10003"), FreshRecord("SAT5", "10005")});
  for (int slot : {1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
    auto old = OldRecord(slot);
    expected.insert(expected.end(), old.begin(), old.end());
  }
  EXPECT_EQ(run_.NewFile(), CrLf(expected) + testing::FillerRecords(1));

  // Every satellite considered is listed as the input holds it; only
  // matches are taken, and their old slots marked refreshed.
  EXPECT_EQ(Shown("input: "), (Lines{"FRESH 3     ", "STRANGER", "FRESH 5"}));
  EXPECT_EQ(Shown("slot "), (Lines{"3: SAT3", "5: SAT5"}));
  // The new file's list: refreshed names first, carried names below.
  EXPECT_EQ(Shown("updated: "), (Lines{"SAT3", "SAT5"}));
  Lines carried = Shown("carried: ");
  ASSERT_EQ(carried.size(), 12u);
  EXPECT_EQ(carried.front(), "SAT1");
  EXPECT_EQ(carried.back(), "SAT14");
  EXPECT_EQ(Shown("free: ").back(), "0");
}

TEST_F(NasaReaderTest, AReloadAsksAboutEverySatelliteAndTakesTheYesAnswers) {
  // One key for each of the four sets, in input order.
  auto end = Reload(Join({NasaSet("FRESH 3   ", "10003"), NasaSet("DECLINED", "10004"),
                          NasaSet("NEWCOMER  ", "99999"), NasaSet("ANSWERED NO", "10006")}),
                    "YNYN");
  ASSERT_EQ(end.kind, end::EndKind::kNormal);

  // Number 99999 has no old slot, so the four lines that a match would take from one hold
  // defaults, and the name stays as given, trailing blanks included.
  std::vector<std::string> newcomer = FreshRecord("NEWCOMER  ", "99999");
  newcomer[10] = "145.0";
  newcomer[11] = "0.00000000";
  newcomer[12] = "180.00000000";
  newcomer[14] = "XXXXXXX";
  // Two chosen records and 13 fillers again make 15.
  EXPECT_EQ(run_.NewFile(),
            CrLf(Join({FreshRecord("SAT3", "10003"), newcomer})) + testing::FillerRecords(13));

  // Asked by the name as the set gives it.
  EXPECT_EQ(Shown("ask: "),
            (Lines{"FRESH 3   : Y", "DECLINED: N", "NEWCOMER  : Y", "ANSWERED NO: N"}));
  // A chosen satellite that matches an old slot marks it, as in an update.
  EXPECT_EQ(Shown("slot "), (Lines{"3: SAT3"}));
  EXPECT_EQ(Shown("updated: "), (Lines{"SAT3", "NEWCOMER  "}));
  EXPECT_EQ(Shown("carried: "), Lines{});
}

TEST_F(NasaReaderTest, OnceTheSlotsAreFullTheRestOfTheInputIsNotExamined) {
  std::vector<std::vector<std::string>> sets;
  for (int n = 1; n <= 15; ++n)
    sets.push_back(NasaSet("SET" + std::to_string(n), std::to_string(20000 + n)));
  // Would halt the run if it were read, so a normal end shows that reading stopped once the
  // fourteenth Y filled the last slot.
  sets.push_back({"MALFORMED", "not a line 1"});
  auto end = Reload(Join(sets), std::string(14, 'Y'));
  ASSERT_EQ(end.kind, end::EndKind::kNormal);
  EXPECT_EQ(Shown("ask: ").size(), 14u);
  std::vector<std::string> lines = Output();
  ASSERT_EQ(lines.size(), 255u);
  EXPECT_EQ(Record(lines, 14)[0], "SET14");
  EXPECT_EQ(Record(lines, 15), SplitCrLf(testing::FillerRecords(1)));
}

TEST_F(NasaReaderTest, LinesThatCannotStartASetAreDroppedWhole) {
  std::vector<std::string> input = {
      "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753",
      "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667", "", "        "};
  for (const auto& set : {NasaSet("1KUNS-PF", "10001"), NasaSet("2ND TRY", "10002"),
                          NasaSet(" INDENTED", "10003"), NasaSet("3CAT-2", "10004")}) {
    input.insert(input.end(), set.begin(), set.end());
  }
  ASSERT_EQ(Reload(input, "Y").kind, end::EndKind::kNormal);
  EXPECT_EQ(Shown("ask: "), (Lines{"3CAT-2: Y"}));
  // The number 10004 matches slot 4, so the old name replaces 3CAT-2.
  EXPECT_EQ(Output()[0], "SAT4");
  EXPECT_EQ(Output().size(), 255u);
}

TEST_F(NasaReaderTest, InputWithoutNameLinesRefreshesNothing) {
  for (const std::vector<std::string>& input :
       {std::vector<std::string>{},
        std::vector<std::string>{NasaSet("", "10001")[1], NasaSet("", "10001")[2]}}) {
    ASSERT_EQ(Update(input).kind, end::EndKind::kNormal);
    EXPECT_EQ(run_.free_slots, 0);  // all 14 carried forward
    EXPECT_EQ(Record(Output(), 1), OldRecord(1));
    EXPECT_EQ(Shown("updated: "), Lines{});
    EXPECT_EQ(Shown("carried: ").front(), "SAT1");
  }
}

TEST_F(NasaReaderTest, LongNamesAreListedWholeAndWrittenAsTheSetGivesThem) {
  const std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghij";  // 46 characters
  ASSERT_EQ(Update(Join({NasaSet(long_name, "10003"), NasaSet("NEXT", "10004")})).kind,
            end::EndKind::kNormal);
  EXPECT_EQ(Shown("input: "), (Lines{long_name, "NEXT"}));

  ASSERT_EQ(
      Reload(Join({NasaSet("ABCDEFGHIJKLMNOPQRST", "99998"), NasaSet("NEXT", "99999")}), "YY").kind,
      end::EndKind::kNormal);
  EXPECT_EQ(Shown("updated: "), (Lines{"ABCDEFGHIJKLMNOPQRST", "NEXT"}));
  EXPECT_EQ(Output()[0], "ABCDEFGHIJKLMNOPQRST");
}

// A failure comes after the satellites listed before it: bad input as
// invalid data, a bad date as a data error.
struct FailureCase {
  const char* what;
  std::vector<std::string> input;
  const char* message;
  const char* kind;    // "invalid: " or "error: "
  std::size_t listed;  // satellites listed before it
};

TEST_F(NasaReaderTest, InvalidDataAndBadEpochsHaltTheRun) {
  std::vector<std::string> good = NasaSet("GOOD", "10001");
  std::vector<std::string> bad_line2 = NasaSet("BAD LINE 2", "10002");
  bad_line2[2][0] = '3';
  std::vector<std::string> cut_epoch = NasaSet("CUT EPOCH", "10003");
  // The epoch starts at column 19, and "20300." takes six characters, so 24 keeps the point and
  // nothing after it.
  cut_epoch[1].resize(24);  // ends right after "20300."
  std::vector<std::string> cut_line2 = NasaSet("CUT LINE 2", "10004");
  // The revolution number ends in column 68, so the cut leaves 1024 of 10246, which still looks
  // like a number; the run must halt and not write it.
  cut_line2[2].resize(67);  // a download that broke off in the revolution number
  constexpr const char* kInvalid = "This isn't valid NASA data - halting";
  const std::vector<FailureCase> cases = {
      {"title line", {"Current elements", good[0], good[1], good[2]}, kInvalid, "invalid: ", 0},
      {"bad line 1", Join({good, {"NAME", "X 10002"}}), kInvalid, "invalid: ", 1},
      {"bad line 2", Join({good, bad_line2}), kInvalid, "invalid: ", 2},
      {"set without line 2", Join({good, {bad_line2[0], bad_line2[1]}}), kInvalid, "invalid: ", 2},
      {"name as last line", Join({good, {"LAST"}}), kInvalid, "invalid: ", 1},
      {"epoch ends after the point", Join({good, cut_epoch}), "Error in epoch date", "error: ", 2},
      {"line 2 cut short", Join({good, cut_line2}), kInvalid, "invalid: ", 2},
  };
  for (const FailureCase& failure : cases) {
    SCOPED_TRACE(failure.what);
    end::RunEnd end = Update(failure.input);
    EXPECT_EQ(end.kind, end::EndKind::kDataFailure);
    EXPECT_EQ(end.ExitStatus(), 65);
    EXPECT_EQ(Shown(failure.kind), Lines{failure.message});
    // The failure is the last thing displayed; nothing may be drawn after it.
    EXPECT_EQ(run_.display.calls.back(), failure.kind + std::string(failure.message));
    EXPECT_EQ(Shown("input: ").size(), failure.listed);
  }
}

TEST_F(NasaReaderTest, AnEpochBeforeTheQthYearEndsWithTheTwoLineMessage) {
  ASSERT_EQ(Update(NasaSet("OLD SET", "10001", "19300.90363487")).kind, end::EndKind::kDataFailure);
  EXPECT_EQ(Shown("error: ").at(0),
            "ERROR - QTH year date is  20 and is later than epoch year in keplerian data of  19");
  // One less than 14: the satellite's slot had already been counted as used when its epoch was
  // refused.
  EXPECT_EQ(run_.free_slots, 13);
}

TEST_F(NasaReaderTest, BlanksInTheEpochFieldBecomeZeros) {
  struct EpochCase {
    double qth_year;
    std::string epoch_field;  // columns 19 onwards of line 1, then the rest is cut
    const char* written;
  };
  // Years are compared by their last two digits, and the day is counted from the start of the QTH
  // year. For QTH year 92 the epoch 93001.0 is one day past a leap year, 366 + 1 = 367. In "
  // 3123.5" the blank reads as 0, giving year 03 and day 123.5.
  const std::vector<EpochCase> cases = {
      {93, "93 12.5       ", "   12.500000"},
      {93, "93123", "  123.000000"},
      {3, " 3123.5       ", "  123.500000"},
      {92, "93001.0       ", "  367.000000"},
  };
  for (const EpochCase& epoch : cases) {
    SCOPED_TRACE(epoch.epoch_field);
    run_.qth_year = epoch.qth_year;
    std::vector<std::string> set = NasaSet("EPOCH", "10001", "20300.90363487");
    set[1] = set[1].substr(0, 18) + epoch.epoch_field;
    if (epoch.epoch_field.size() == 14) set[1] += NasaSet("", "10001")[1].substr(32);
    ASSERT_EQ(Reload(set, "Y").kind, end::EndKind::kNormal);
    EXPECT_EQ(Output()[2], epoch.written);
  }
}

TEST_F(NasaReaderTest, AnUpdateRefreshesEachOldSatelliteOnlyOnce) {
  // Two lists pasted together hold the same satellites twice; every old
  // satellite must still reach the new file.
  auto end = Update(Join({NasaSet("FRESH 3", "10003"), NasaSet("FRESH 5", "10005"),
                          NasaSet("FRESH 3 AGAIN", "10003"), NasaSet("FRESH 5 AGAIN", "10005")}));
  ASSERT_EQ(end.kind, end::EndKind::kNormal);
  std::vector<std::string> lines = Output();
  ASSERT_EQ(lines.size(), 255u);
  std::vector<std::string> names;
  for (int record = 1; record <= 14; ++record) names.push_back(Record(lines, record)[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"SAT3", "SAT5", "SAT1", "SAT2", "SAT4", "SAT6", "SAT7",
                                             "SAT8", "SAT9", "SAT10", "SAT11", "SAT12", "SAT13",
                                             "SAT14"}));
  EXPECT_EQ(Shown("input: ").at(2), "FRESH 3 AGAIN");  // listed, not taken
  EXPECT_EQ(Shown("updated: "), (Lines{"SAT3", "SAT5"}));
  EXPECT_EQ(Shown("carried: ").at(0), "SAT1");
}

TEST_F(NasaReaderTest, OldSlotsSharingACatalogKeyAreAllRefreshedByTheLastOne) {
  std::vector<std::string> old_lines;
  for (int slot = 1; slot <= 14; ++slot) {
    auto record = slot == 7 ? OldSlot("TWIN", "10003U") : OldRecord(slot);
    if (slot == 7) record[14] = "SLOT7";
    old_lines.insert(old_lines.end(), record.begin(), record.end());
  }
  run_.old_file = CrLf(old_lines);
  ASSERT_EQ(Update(NasaSet("FRESH 3", "10003")).kind, end::EndKind::kNormal);

  EXPECT_EQ(Shown("slot "), (Lines{"3: SAT3", "7: TWIN"}));
  std::vector<std::string> lines = Output();
  std::vector<std::string> fresh = FreshRecord("TWIN", "10003");
  fresh[14] = "SLOT7";
  EXPECT_EQ(Record(lines, 1), fresh);
  // Neither twin is carried forward beside the refreshed record.
  for (int record = 2; record <= 13; ++record) {
    EXPECT_NE(Record(lines, record)[0], "SAT3");
    EXPECT_NE(Record(lines, record)[0], "TWIN");
  }
  // Two old slots became one record, so 1 refreshed and 12 carried leave the fourteenth place to a
  // filler.
  EXPECT_EQ(Record(lines, 14), SplitCrLf(testing::FillerRecords(1)));
}

TEST_F(NasaReaderTest, CarryForwardSkipsFillerSlotsAndKeepsEmptyOnes) {
  // Slot 2 is a filler slot; the old file ends after slot 3, so slots 4 to 14
  // are empty.
  std::vector<std::string> old_lines =
      Join({OldRecord(1), SplitCrLf(testing::FillerRecords(1)), OldRecord(3)});
  // Index 17 is the name line of slot 2. The blanks after the point check that a filler is still
  // recognised with them.
  old_lines[17] = ".   ";
  run_.old_file = CrLf(old_lines);
  ASSERT_EQ(Update(Lines{}).kind, end::EndKind::kNormal);
  std::vector<std::string> lines = Output();
  ASSERT_EQ(lines.size(), 255u);
  EXPECT_EQ(Record(lines, 1), OldRecord(1));
  EXPECT_EQ(Record(lines, 2), OldRecord(3));
  // The eleven empty slots, 4 to 14, move up by one because the filler in slot 2 was dropped, and
  // are written as 17 empty lines each.
  for (int record = 3; record <= 13; ++record)
    EXPECT_EQ(Record(lines, record), std::vector<std::string>(17));
  EXPECT_EQ(Record(lines, 14), SplitCrLf(testing::FillerRecords(1)));
  EXPECT_EQ(Record(lines, 15), SplitCrLf(testing::FillerRecords(1)));
}

}  // namespace
}  // namespace solvarra::readers
