/*
 * Runs whole sessions in memory over old Keplerian files of different shapes and checks what
 * loading leaves in the slot table and on the screen. The fixture's Load stores the bytes, runs up
 * to a question and quits there, so the session's state and screen can still be examined
 * afterwards. Table lines are asked for as line number, then slot number, both counted from 1. The
 * last test uses a session of its own, lets the run end normally and looks at the file it wrote.
 */
#include "keplerian/keplerian_file.h"

#include <gtest/gtest.h>

#include "support/memory_session.h"
#include "support/screen_text.h"

namespace solvarra::keplerian {
namespace {

using console::kBlue;
using console::kCyan;
using console::kWhite;
using testing::Attr;
using testing::AttributeAt;
using testing::CrLf;
using testing::RowText;
using testing::RowTrimmed;

class LoadTest : public ::testing::Test {
 protected:
  // Runs to the mode question over the given old file and quits there.
  void Load(const std::string& old_bytes, std::vector<std::string> words = {}) {
    // The bytes are stored under this fixed name, so a test that passes its own words must still
    // give KEPC.DAT as the third.
    session_.files().Put("KEPC.DAT", old_bytes);
    if (words.empty()) words = {"elements.txt", "KEPC.NEW", "KEPC.DAT"};
    // A failed ASSERT returns from Load only; the calling test goes on with its own checks.
    ASSERT_EQ(session_.Run(words, "\rq").kind, end::EndKind::kQuit);
  }
  const SlotTable& table() { return session_.state().slot_table; }
  std::string Row(int row) { return RowTrimmed(session_.screen(), row); }
  testing::MemorySession session_;
};

TEST_F(LoadTest, ListsTheNamesAndTheFileNamesInTheirColours) {
  Load(testing::OldFile());
  const int list_top = console::kListLayout.top;
  for (int slot = 1; slot <= 14; ++slot) {
    // Slot 1 stands on the list's top row itself, hence the minus 1.
    EXPECT_EQ(Row(list_top - 1 + slot), "SAT" + std::to_string(slot));
    EXPECT_EQ(AttributeAt(session_.screen(), 1, list_top - 1 + slot), Attr(kCyan, kBlue));
    EXPECT_FALSE(table().IsRefreshed(slot));
  }
  using console::kFileNameRow;
  using console::kInputNameColumn;
  using console::kOutputNameColumn;
  std::string names = RowText(session_.screen(), kFileNameRow);
  EXPECT_EQ(names.substr(0, 8), "KEPC.DAT");
  // Screen columns count from 1 and string positions from 0.
  EXPECT_EQ(names.substr(kInputNameColumn - 1, 12), "elements.txt");
  EXPECT_EQ(names.substr(kOutputNameColumn - 1, 8), "KEPC.NEW");
  for (int column : {1, kInputNameColumn, kOutputNameColumn}) {
    EXPECT_EQ(AttributeAt(session_.screen(), column, kFileNameRow), Attr(kWhite, kBlue));
  }
  EXPECT_EQ(table().Line(2, 3), "10003U");
  EXPECT_EQ(table().Line(17, 14), "1");
}

TEST_F(LoadTest, AShortOldFileGivesEmptyLinesAndNoRefreshedSlots) {
  std::vector<std::string> lines = testing::OldSlot("ONLY", "20000U");
  lines.push_back("SECOND");
  Load(CrLf(lines));
  EXPECT_EQ(table().Line(1, 1), "ONLY");
  EXPECT_EQ(table().Line(1, 2), "SECOND");
  // The file ends right after slot 2's name, so the lines that were never read must be empty, not
  // left over from slot 1.
  EXPECT_EQ(table().Line(2, 2), "");
  EXPECT_EQ(table().Line(1, 14), "");
  EXPECT_EQ(table().Line(2, 14), "");
  EXPECT_FALSE(table().IsRefreshed(14));
  EXPECT_EQ(Row(9), "SECOND");
  EXPECT_EQ(Row(10), "");
}

TEST_F(LoadTest, LongLinesAreCutAndReadingGoesOnAtTheNextLine) {
  std::vector<std::string> lines = testing::OldSlot(std::string(100, 'N'), "20000U");
  Load(CrLf(lines));
  EXPECT_EQ(table().Line(1, 1), std::string(80, 'N'));
  EXPECT_EQ(table().Line(2, 1), "20000U");
  // An 80-character name fills its row; the cursor wraps, so slot 2 stands a row lower.
  EXPECT_EQ(Row(8), std::string(80, 'N'));
  EXPECT_EQ(Row(9), "");
}

TEST_F(LoadTest, TrailingBlanksGoAndLeadingBlanksStay) {
  std::string bytes =
      CrLf({".   ", "x", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", " .", "  "});
  Load(bytes);
  // Without its trailing blanks the first name is a bare point, which marks a filler. The second
  // name keeps its leading blank and so is an ordinary name.
  EXPECT_TRUE(table().IsFillerSlot(1));
  EXPECT_FALSE(table().IsFillerSlot(2));
  EXPECT_EQ(table().Line(2, 2), "");
}

TEST_F(LoadTest, ACtrlZEndsTheOldFile) {
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // 0 and 1 would become part of the escape.
  Load(
      "SAT1\r\n100\x1a"
      "01U\r\nmore\r\n");
  EXPECT_EQ(table().Line(1, 1), "SAT1");
  // The part of the line before the Ctrl-Z still counts as a line.
  EXPECT_EQ(table().Line(2, 1), "100");
  EXPECT_EQ(table().Line(3, 1), "");
  EXPECT_EQ(table().Line(1, 2), "");
}

TEST_F(LoadTest, LineFeedLineEndsReadLikeCrLf) {
  std::string lf_only = testing::OldFile();
  for (std::size_t at = lf_only.find('\r'); at != std::string::npos; at = lf_only.find('\r')) {
    lf_only.erase(at, 1);
  }
  Load(lf_only);
  EXPECT_EQ(table().Line(1, 1), "SAT1");
  EXPECT_EQ(table().Line(1, 14), "SAT14");
  EXPECT_EQ(table().Line(17, 14), "1");
}

TEST_F(LoadTest, AFileOf15RecordsLoadsItsFirst14) {
  // Both the fifteenth record and the stray line lie beyond the last slot and must not disturb
  // slot 14.
  Load(testing::OldFile() + testing::FillerRecords(1) + "junk\r\n");
  EXPECT_EQ(table().Line(1, 14), "SAT14");
  EXPECT_FALSE(table().IsFillerSlot(14));
}

TEST_F(LoadTest, ALongOutputNameRunsOnIntoRowEight) {
  Load(testing::OldFile(), {"elements.txt", "a-rather-long-output-name.new", "KEPC.DAT"});
  // Only 16 characters fit before the right edge; the other 13 go on at the start of the next row.
  EXPECT_EQ(
      RowText(session_.screen(), console::kFileNameRow).substr(console::kOutputNameColumn - 1),
      "a-rather-long-ou");
  EXPECT_EQ(Row(console::kFileNameRow + 1).substr(0, 13), "tput-name.new");
}

TEST(FillerRecordTest, AReloadWithoutSatellitesWrites15FillerRecords) {
  testing::MemorySession session;
  ASSERT_EQ(session.RunWithFiles("rn").kind, end::EndKind::kNormal);
  // The file takes one record more than the table has slots: 15 fillers are written while 14 slots
  // count as free.
  EXPECT_EQ(session.files().Contents("KEPC.NEW"), testing::FillerRecords(15));
  EXPECT_EQ(session.state().free_slots, 14);
}

}  // namespace
}  // namespace solvarra::keplerian
