#include "readers/nasa_reader.h"

#include <gtest/gtest.h>

#include "support/keplerian_records.h"
#include "support/memory_session.h"
#include "support/screen_text.h"

namespace solvarra::readers {
namespace {

using console::kBlue;
using console::kCyan;
using console::kRed;
using console::kYellow;
using testing::Attr;
using testing::AttributeAt;
using testing::CrLf;
using testing::Join;
using testing::NasaSet;
using testing::OldRecord;
using testing::OldSlot;
using testing::Record;
using testing::RowTrimmed;
using testing::SplitCrLf;

// The record written for NasaSet(name, catalog) with the default epoch and
// QTH year 20, refreshing an old slot made by OldSlot(old_name, ...).
std::vector<std::string> FreshRecord(const std::string& name, const std::string& catalog) {
  return {name,       catalog + "U", "  300.903635", "101.8190",   "269.9900", ".0012460",
          "109.9628", "273.2695",    " 12.53645810", "-.00000020", "436.5",    "0.0",
          "180.0",    "10246",       "BBAAJJ",       "1",          "1"};
}

class NasaReaderTest : public ::testing::Test {
 protected:
  end::RunEnd Run(const std::vector<std::string>& input, std::string_view keys) {
    session_.files().Put("elements.txt", CrLf(input));
    return session_.RunWithFiles(keys);
  }
  std::vector<std::string> Output() const {
    return SplitCrLf(session_.files().Contents("KEPC.NEW"));
  }
  std::string Row(int row) const { return RowTrimmed(session_.screen(), row); }
  std::string PromptRow(int row) const { return testing::PromptPanelRow(session_.screen(), row); }
  std::string UpdatedColumnRow(int row) const {
    return testing::UpdatedColumnRow(session_.screen(), row);
  }
  int Attribute(int column, int row) const { return AttributeAt(session_.screen(), column, row); }

  testing::MemorySession session_;
};

TEST_F(NasaReaderTest, AnUpdateRefreshesMatchedSlotsAndCarriesTheRestForward) {
  auto end = Run(Join({NasaSet("FRESH 3     ", "10003"), NasaSet("STRANGER", "99999"),
                       NasaSet("FRESH 5", "10005")}),
                 "UN");
  ASSERT_EQ(end.kind, end::EndKind::kNormal);

  std::vector<std::string> expected =
      Join({FreshRecord("SAT3", "10003"), FreshRecord("SAT5", "10005")});
  for (int slot : {1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
    auto old = OldRecord(slot);
    expected.insert(expected.end(), old.begin(), old.end());
  }
  EXPECT_EQ(session_.files().Contents("KEPC.NEW"), CrLf(expected) + testing::FillerRecords(1));

  // Every satellite considered is listed in the panel; only matches are taken.
  EXPECT_EQ(PromptRow(1), "FRESH 3");
  EXPECT_EQ(PromptRow(2), "STRANGER");
  EXPECT_EQ(PromptRow(3), "FRESH 5");
  EXPECT_EQ(Attribute(25, 8), Attr(kYellow, kBlue));
  // Refreshed slots turn yellow in the list, the others stay cyan.
  EXPECT_EQ(Attribute(1, 10), Attr(kYellow, kBlue));
  EXPECT_EQ(Attribute(1, 12), Attr(kYellow, kBlue));
  EXPECT_EQ(Attribute(1, 9), Attr(kCyan, kBlue));
  // The updated column: refreshed names in yellow, carried names in cyan below.
  EXPECT_EQ(UpdatedColumnRow(1), "SAT3");
  EXPECT_EQ(UpdatedColumnRow(2), "SAT5");
  EXPECT_EQ(UpdatedColumnRow(3), "SAT1");
  EXPECT_EQ(UpdatedColumnRow(14), "SAT14");
  EXPECT_EQ(Attribute(65, 8), Attr(kYellow, kBlue));
  EXPECT_EQ(Attribute(65, 10), Attr(kCyan, kBlue));
  EXPECT_EQ(Row(5).substr(19), "Satellites remaining = 0");
}

TEST_F(NasaReaderTest, AReloadAsksAboutEverySatelliteAndTakesTheYesAnswers) {
  auto end = Run(Join({NasaSet("FRESH 3   ", "10003"), NasaSet("DECLINED", "10004"),
                       NasaSet("NEWCOMER  ", "99999"), NasaSet("ENTER MEANS NO", "10006")}),
                 "RNyNY\r");
  ASSERT_EQ(end.kind, end::EndKind::kNormal);

  std::vector<std::string> newcomer = FreshRecord("NEWCOMER  ", "99999");
  newcomer[10] = "145.0";
  newcomer[11] = "0.00000000";
  newcomer[12] = "180.00000000";
  newcomer[14] = "XXXXXXX";
  EXPECT_EQ(session_.files().Contents("KEPC.NEW"),
            CrLf(Join({FreshRecord("SAT3", "10003"), newcomer})) + testing::FillerRecords(13));

  EXPECT_EQ(PromptRow(1), "Include satellite FRESH 3? y");
  EXPECT_EQ(PromptRow(2), "Include satellite DECLINED? N");
  EXPECT_EQ(PromptRow(4), "Include satellite ENTER MEANS NO?");
  EXPECT_EQ(Attribute(25, 8), Attr(kCyan, kBlue));
  EXPECT_EQ(Attribute(52, 8), Attr(kYellow, kBlue));  // the answer
  // A chosen satellite that matches an old slot turns it yellow, as in an update.
  EXPECT_EQ(Attribute(1, 10), Attr(kYellow, kBlue));
  EXPECT_EQ(UpdatedColumnRow(1), "SAT3");
  EXPECT_EQ(UpdatedColumnRow(2), "NEWCOMER");
  EXPECT_EQ(UpdatedColumnRow(3), "");
}

TEST_F(NasaReaderTest, OnceTheSlotsAreFullTheRestOfTheInputIsNotExamined) {
  std::vector<std::vector<std::string>> sets;
  for (int n = 1; n <= 15; ++n)
    sets.push_back(NasaSet("SET" + std::to_string(n), std::to_string(20000 + n)));
  sets.push_back({"MALFORMED", "not a line 1"});
  auto end = Run(Join(sets), "RN" + std::string(14, 'Y'));
  ASSERT_EQ(end.kind, end::EndKind::kNormal);
  EXPECT_FALSE(session_.terminal().RanOutOfKeys());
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
  ASSERT_EQ(Run(input, "RNY").kind, end::EndKind::kNormal);
  EXPECT_EQ(PromptRow(1), "Include satellite 3CAT-2? Y");
  EXPECT_EQ(PromptRow(2), "");
  EXPECT_EQ(Output()[0], "SAT4");
  EXPECT_EQ(Output().size(), 255u);
}

TEST_F(NasaReaderTest, InputWithoutNameLinesRefreshesNothing) {
  for (const std::vector<std::string>& input :
       {std::vector<std::string>{},
        std::vector<std::string>{NasaSet("", "10001")[1], NasaSet("", "10001")[2]}}) {
    ASSERT_EQ(Run(input, "UN").kind, end::EndKind::kNormal);
    EXPECT_EQ(session_.state().free_slots, 0);  // all 14 carried forward
    EXPECT_EQ(Record(Output(), 1), OldRecord(1));
    EXPECT_EQ(UpdatedColumnRow(1), "SAT1");
    EXPECT_EQ(Attribute(65, 8), Attr(kCyan, kBlue));
  }
}

TEST_F(NasaReaderTest, LongNamesAreCutInTheListingAndRunOnInTheUpdatedColumn) {
  const std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghij";  // 46 characters
  ASSERT_EQ(Run(Join({NasaSet(long_name, "10003"), NasaSet("NEXT", "10004")}), "UN").kind,
            end::EndKind::kNormal);
  EXPECT_EQ(PromptRow(1), long_name.substr(0, 36));  // the panel is 36 columns wide
  EXPECT_EQ(PromptRow(2), long_name.substr(36, 4));
  EXPECT_EQ(PromptRow(3), "NEXT");

  ASSERT_EQ(
      Run(Join({NasaSet("ABCDEFGHIJKLMNOPQRST", "99998"), NasaSet("NEXT", "99999")}), "RNYY").kind,
      end::EndKind::kNormal);
  EXPECT_EQ(UpdatedColumnRow(1), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(UpdatedColumnRow(2), "NEXT");  // written over the name's run-on
  EXPECT_EQ(Output()[0], "ABCDEFGHIJKLMNOPQRST");
}

// A failure leaves the record lines written before it in the new file.
struct FailureCase {
  const char* what;
  std::vector<std::string> input;
  const char* message;
  int colour;
  int message_row;  // in the PromptPanel, below the satellites listed
};

TEST_F(NasaReaderTest, InvalidDataAndBadEpochsHaltKeepingTheEarlierFile) {
  std::vector<std::string> good = NasaSet("GOOD", "10001");
  std::vector<std::string> bad_line2 = NasaSet("BAD LINE 2", "10002");
  bad_line2[2][0] = '3';
  std::vector<std::string> cut_epoch = NasaSet("CUT EPOCH", "10003");
  cut_epoch[1].resize(24);  // ends right after "20300."
  std::vector<std::string> cut_line2 = NasaSet("CUT LINE 2", "10004");
  cut_line2[2].resize(67);  // a download that broke off in the revolution number
  const std::vector<FailureCase> cases = {
      {"title line",
       {"Current elements", good[0], good[1], good[2]},
       "This isn't valid NASA data - halting",
       kRed,
       1},
      {"bad line 1", Join({good, {"NAME", "X 10002"}}), "This isn't valid NASA data - halting",
       kRed, 2},
      {"bad line 2", Join({good, bad_line2}), "This isn't valid NASA data - halting", kRed, 3},
      {"set without line 2", Join({good, {bad_line2[0], bad_line2[1]}}),
       "This isn't valid NASA data - halting", kRed, 3},
      {"name as last line", Join({good, {"LAST"}}), "This isn't valid NASA data - halting", kRed,
       2},
      {"epoch ends after the point", Join({good, cut_epoch}), "Error in epoch date", kYellow, 3},
      {"line 2 cut short", Join({good, cut_line2}), "This isn't valid NASA data - halting", kRed,
       3},
  };
  for (const FailureCase& failure : cases) {
    SCOPED_TRACE(failure.what);
    session_.files().Put("KEPC.NEW", "EARLIER");
    end::RunEnd end = Run(failure.input, "UN");
    EXPECT_EQ(end.kind, end::EndKind::kDataFailure);
    EXPECT_EQ(end.ExitStatus(), 65);
    EXPECT_EQ(PromptRow(failure.message_row), failure.message);
    EXPECT_EQ(Attribute(console::kPromptPanelLayout.left,
                        console::kPromptPanelLayout.top - 1 + failure.message_row),
              Attr(failure.colour, kBlue));
    // Records were written before the bad line; none of them replaces the file.
    EXPECT_EQ(session_.files().Contents("KEPC.NEW"), "EARLIER");
  }
}

TEST_F(NasaReaderTest, AnEpochBeforeTheQthYearEndsWithTheTwoLineMessage) {
  session_.files().Put("KEPC.NEW", "EARLIER");
  ASSERT_EQ(Run(NasaSet("OLD SET", "10001", "19300.90363487"), "UN").kind,
            end::EndKind::kDataFailure);
  EXPECT_EQ(PromptRow(2), "ERROR - QTH year date is  20 and is");
  EXPECT_EQ(session_.files().Contents("KEPC.NEW"), "EARLIER");
  EXPECT_EQ(session_.state().free_slots, 13);
}

TEST_F(NasaReaderTest, BlanksInTheEpochFieldBecomeZeros) {
  struct EpochCase {
    const char* qth_year;
    std::string epoch_field;  // columns 19 onwards of line 1, then the rest is cut
    const char* written;
  };
  const std::vector<EpochCase> cases = {
      {"93", "93 12.5       ", "   12.500000"},
      {"93", "93123", "  123.000000"},
      {"3", " 3123.5       ", "  123.500000"},
      {"92", "93001.0       ", "  367.000000"},
  };
  for (const EpochCase& epoch : cases) {
    SCOPED_TRACE(epoch.epoch_field);
    session_.files().Put("qthc.dat", testing::QthFile(epoch.qth_year));
    std::vector<std::string> set = NasaSet("EPOCH", "10001", "20300.90363487");
    set[1] = set[1].substr(0, 18) + epoch.epoch_field;
    if (epoch.epoch_field.size() == 14) set[1] += NasaSet("", "10001")[1].substr(32);
    ASSERT_EQ(Run(set, "RNY").kind, end::EndKind::kNormal);
    EXPECT_EQ(Output()[2], epoch.written);
  }
}

TEST_F(NasaReaderTest, AnUpdateRefreshesEachOldSatelliteOnlyOnce) {
  // Two lists pasted together hold the same satellites twice; every old
  // satellite must still reach the new file.
  auto end = Run(Join({NasaSet("FRESH 3", "10003"), NasaSet("FRESH 5", "10005"),
                       NasaSet("FRESH 3 AGAIN", "10003"), NasaSet("FRESH 5 AGAIN", "10005")}),
                 "UN");
  ASSERT_EQ(end.kind, end::EndKind::kNormal);
  std::vector<std::string> lines = Output();
  ASSERT_EQ(lines.size(), 255u);
  std::vector<std::string> names;
  for (int record = 1; record <= 14; ++record) names.push_back(Record(lines, record)[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"SAT3", "SAT5", "SAT1", "SAT2", "SAT4", "SAT6", "SAT7",
                                             "SAT8", "SAT9", "SAT10", "SAT11", "SAT12", "SAT13",
                                             "SAT14"}));
  EXPECT_EQ(PromptRow(3), "FRESH 3 AGAIN");  // listed, not taken
  EXPECT_EQ(UpdatedColumnRow(3), "SAT1");
}

TEST_F(NasaReaderTest, OldSlotsSharingACatalogKeyAreAllRefreshedByTheLastOne) {
  std::vector<std::string> old_lines;
  for (int slot = 1; slot <= 14; ++slot) {
    auto record = slot == 7 ? OldSlot("TWIN", "10003U") : OldRecord(slot);
    if (slot == 7) record[14] = "SLOT7";
    old_lines.insert(old_lines.end(), record.begin(), record.end());
  }
  session_.files().Put("KEPC.DAT", CrLf(old_lines));
  ASSERT_EQ(Run(NasaSet("FRESH 3", "10003"), "UN").kind, end::EndKind::kNormal);

  EXPECT_EQ(Attribute(1, 10), Attr(kYellow, kBlue));
  EXPECT_EQ(Attribute(1, 14), Attr(kYellow, kBlue));
  std::vector<std::string> lines = Output();
  std::vector<std::string> fresh = FreshRecord("TWIN", "10003");
  fresh[14] = "SLOT7";
  EXPECT_EQ(Record(lines, 1), fresh);
  // Neither twin is carried forward beside the refreshed record.
  for (int record = 2; record <= 13; ++record) {
    EXPECT_NE(Record(lines, record)[0], "SAT3");
    EXPECT_NE(Record(lines, record)[0], "TWIN");
  }
  EXPECT_EQ(Record(lines, 14), SplitCrLf(testing::FillerRecords(1)));
}

TEST_F(NasaReaderTest, CarryForwardSkipsFillerSlotsAndKeepsEmptyOnes) {
  // Slot 2 is a filler slot; the old file ends after slot 3, so slots 4 to 14
  // are empty.
  std::vector<std::string> old_lines =
      Join({OldRecord(1), SplitCrLf(testing::FillerRecords(1)), OldRecord(3)});
  old_lines[17] = ".   ";
  session_.files().Put("KEPC.DAT", CrLf(old_lines));
  ASSERT_EQ(Run({}, "UN").kind, end::EndKind::kNormal);
  std::vector<std::string> lines = Output();
  ASSERT_EQ(lines.size(), 255u);
  EXPECT_EQ(Record(lines, 1), OldRecord(1));
  EXPECT_EQ(Record(lines, 2), OldRecord(3));
  for (int record = 3; record <= 13; ++record)
    EXPECT_EQ(Record(lines, record), std::vector<std::string>(17));
  EXPECT_EQ(Record(lines, 14), SplitCrLf(testing::FillerRecords(1)));
  EXPECT_EQ(Record(lines, 15), SplitCrLf(testing::FillerRecords(1)));
}

}  // namespace
}  // namespace solvarra::readers
