/*
 * Checks how NASA input is told apart into two-line text, the OMM encodings and the two plain-text
 * notices, and what a whole run then does with OMM data. The first tests call the detection
 * functions directly on byte strings. The OmmSessionTest cases put a CSV file into an in-memory
 * session, run the program with scripted keys or by options, and read the result from KEPC.NEW and
 * the prompt panel. The session lives as long as one test, so files written by one run are still
 * there for the next run in that test.
 */
#include "readers/nasa_family.h"

#include <gtest/gtest.h>

#include "readers/format_detection.h"
#include "support/keplerian_records.h"
#include "support/memory_session.h"
#include "support/screen_text.h"

namespace solvarra::readers {
namespace {

using console::kBlue;
using console::kCyan;
using console::kRed;
using testing::Attr;
using testing::AttributeAt;
using testing::SplitCrLf;

// Seventeen columns, in the order in which Row writes its values; a change to one needs the same
// change to the other.
const std::string kHeader =
    "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
    "ARG_OF_PERICENTER,MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,"
    "ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n";

// A CSV row of the main source's columns.
std::string Row(const std::string& name, const std::string& number,
                const std::string& eccentricity = ".0007522") {
  // The name goes in unquoted, so a comma in it would shift every later column by one.
  return name + ",2026-001A,2026-05-13T10:11:17.528352,15.49203550," + eccentricity +
         ",51.6310,112.1825,54.1994,305.9693,0,U," + number + ",999,56636,.9508E-4,.4829E-4,0\r\n";
}

TEST(NasaFamilyTest, TheEncodingIsToldFromTheFirstBytesAndReadAgain) {
  // A byte order mark or leading blank lines do not hide an encoding. An HTML page also begins
  // with "<" but falls back to kTwoLine, as do an empty input and an AMSAT label. The CSV column
  // name counts anywhere in the first line, but not in the second.
  const std::pair<std::string, NasaEncoding> cases[] = {
      {kHeader + Row("ISS", "25544"), NasaEncoding::kOmmCsv},
      {"\xEF\xBB\xBF" + kHeader, NasaEncoding::kOmmCsv},
      {"NORAD_CAT_ID,OBJECT_NAME\n", NasaEncoding::kOmmCsv},
      {"[{\"OBJECT_NAME\":\"ISS\"}]", NasaEncoding::kOmmJson},
      {"\r\n  {\"OBJECT_NAME\":\"ISS\"}", NasaEncoding::kOmmJson},
      {"<?xml version=\"1.0\"?>\n<ndm>", NasaEncoding::kOmmXml},
      {"\xEF\xBB\xBF<ndm>", NasaEncoding::kOmmXml},
      {"CCSDS_OMM_VERS = 2.0\r\n", NasaEncoding::kOmmKvn},
      {"No GP data found\r\n", NasaEncoding::kNoGpData},
      {"No GP data found", NasaEncoding::kNoGpData},
      {"GP data has not updated since your last successful download\n",
       NasaEncoding::kGpDataNotUpdated},
      {"ISS (ZARYA)\r\n1 25544U\r\n2 25544\r\n", NasaEncoding::kTwoLine},
      {"Satellite: AO-07\r\n", NasaEncoding::kTwoLine},
      {"<html><body>503</body></html>", NasaEncoding::kTwoLine},  // a web server's error page
      {"<!DOCTYPE html>\n<html>", NasaEncoding::kTwoLine},
      {"", NasaEncoding::kTwoLine},
      {"ISS NORAD_CAT_ID 25544 later\r\n", NasaEncoding::kOmmCsv},
      {"ISS\r\nNORAD_CAT_ID\r\n", NasaEncoding::kTwoLine},  // only the first line is a header
  };
  for (const auto& [bytes, encoding] : cases) {
    SCOPED_TRACE(bytes);
    auto input = text::TextReader::FromBytes(bytes);
    EXPECT_EQ(DetectNasaEncoding(*input), encoding);
    // Taking the bytes back, mark and blank lines included, shows that detection consumed nothing.
    std::string_view again = input->TakeBytes();
    EXPECT_EQ(again, bytes);
  }
}

// The encoding found with the format is the one the conversion takes.
TEST(NasaFamilyTest, AutoDetectionTakesEveryOmmEncodingForNasaAndKeepsTheEncoding) {
  // An empty JSON array, a bare CSV header and the notice that there is no data are all reported
  // as NASA; that they hold no satellites is left for the run to find out.
  const std::pair<std::string, NasaEncoding> cases[] = {
      {kHeader, NasaEncoding::kOmmCsv},
      {"[]", NasaEncoding::kOmmJson},
      {"<ndm/>", NasaEncoding::kOmmXml},
      {"CCSDS_OMM_VERS = 2.0\n", NasaEncoding::kOmmKvn},
      {"\n\n   \r\nNo GP data found\n", NasaEncoding::kNoGpData},
      {testing::CrLf(testing::NasaSet("ISS", "25544")), NasaEncoding::kTwoLine},
  };
  for (const auto& [bytes, encoding] : cases) {
    SCOPED_TRACE(bytes);
    auto input = text::TextReader::FromBytes(bytes);
    std::optional<FoundFormat> found = DetectInputFormat(*input);
    // Must stop the test here, since the next lines dereference found.
    ASSERT_NE(found, std::nullopt);
    EXPECT_EQ(found->format, InputFormat::kNasa);
    EXPECT_EQ(found->nasa_encoding, encoding);
  }
}

class OmmSessionTest : public ::testing::Test {
 protected:
  end::RunEnd Run(const std::string& input, std::string_view keys) {
    files().Put("elements.txt", input);
    return session_.RunWithFiles(keys);
  }
  // An option run over the usual files, the format to be found.
  end::RunEnd RunAuto(const std::string& input) {
    // No keys are passed, so a run that asked a question would have no answer to read.
    files().Put("elements.txt", input);
    run::RunConfig config = testing::NamesGiven({"elements.txt", "KEPC.NEW", "KEPC.DAT"});
    config.answers = run::Answers::kOptions;
    config.mode = keplerian::RunMode::kUpdate;
    config.format = run::FindFormat{};
    return session_.RunBy(config, "");
  }
  std::string NewFile() const { return session_.files().Contents("KEPC.NEW"); }
  testing::MemoryFileSystem& files() { return session_.files(); }
  std::string PromptRow(int row) const { return testing::PromptPanelRow(session_.screen(), row); }
  int Attribute(int column, int row) const { return AttributeAt(session_.screen(), column, row); }

  testing::MemorySession session_;
};

TEST_F(OmmSessionTest, BadOmmDataEndsTheRunInRedNamingTheLineAndTheField) {
  const std::pair<std::string, const char*> cases[] = {
      {kHeader + Row("A", "10001") + Row("B", "10002", "1.0000001"), "Line 3: bad ECCENTRICITY"},
      {kHeader + Row("A", "10001") + Row("B", "10002", "x"), "Line 3: bad ECCENTRICITY"},
      // Blank lines before the header are lines of the file.
      {"\r\n\n" + kHeader + Row("A", "10001") + Row("B", "10002", "x"), "Line 5: bad ECCENTRICITY"},
      {"OBJECT_NAME,NORAD_CAT_ID\r\nA,10001\r\n", "Line 2: no EPOCH"},
      {kHeader + Row("A", "10001").substr(0, 40) + "\r\n", "Line 2: row cut short"},
      {kHeader + "\"A,10001\r\n", "Line 2: quote not closed"},
      {"CCSDS_OMM_VERS = 2.0\r\nOBJECT_NAME = A\r\n", "Line 1: no EPOCH"},
      {"No GP data found\r\n", "No GP data found"},
      {"GP data has not updated since your last successful download\r\n",
       "GP data has not updated since your"},
  };
  for (const auto& [input, line] : cases) {
    SCOPED_TRACE(line);
    // Put back before every case, so that an unchanged "earlier" proves that this failed run wrote
    // nothing over it.
    files().Put("KEPC.NEW", "earlier");
    EXPECT_EQ(Run(input, "UN").kind, end::EndKind::kDataFailure);
    EXPECT_EQ(NewFile(), "earlier");
    // Finds the last filled row of the panel, because an update lists the satellites it has read
    // above the message and their number differs from case to case.
    int row = 1;
    while (row < 13 && PromptRow(row + 1) != "") ++row;
    // This notice is too long for one row and wraps onto a second, so the last filled row is its
    // tail; the expected text is on the row before.
    if (std::string_view(line).starts_with("GP data")) --row;
    EXPECT_EQ(PromptRow(row), line);
    // Row 1 of the panel is row 8 of the screen, hence the 7.
    EXPECT_EQ(Attribute(25, 7 + row), Attr(kRed, kBlue));
  }
}

TEST_F(OmmSessionTest, NumbersPastNinetyNineThousandKeyAndWriteInAlpha5) {
  // A slot takes 17 lines with the catalog key on its second, so slot 1 has its key at index 1 and
  // slot 2 at index 18. In Alpha-5 a letter stands for the first two digits: 100001 becomes A0001
  // and 339999 becomes Z9999, the highest number it can hold. 100000 becomes A0000, which matches
  // neither slot.
  std::vector<std::string> lines = SplitCrLf(testing::OldFile());
  lines[1] = "A0001U";       // slot 1
  lines[17 + 1] = "Z9999U";  // slot 2
  files().Put("KEPC.DAT", testing::CrLf(lines));
  ASSERT_EQ(
      Run(kHeader + Row("FIRST", "100001") + Row("LAST", "339999") + Row("X", "100000"), "UN").kind,
      end::EndKind::kNormal);
  std::vector<std::string> output = SplitCrLf(NewFile());
  // The old slot's name is kept, which shows that FIRST was matched by its key and not added as a
  // new satellite.
  EXPECT_EQ(testing::Record(output, 1)[0], "SAT1");
  EXPECT_EQ(testing::Record(output, 1)[1], "A0001U");
  EXPECT_EQ(testing::Record(output, 2)[0], "SAT2");
  EXPECT_EQ(testing::Record(output, 2)[1], "Z9999U");
  EXPECT_EQ(testing::Record(output, 2)[8], " 15.49203550");
}

TEST_F(OmmSessionTest, ANumberPastZ9999IsListedInAnUpdateAndNotOfferedInAReload) {
  // 340000 is one past the last number that Alpha-5 can express.
  std::string input = kHeader + Row("FIRST", "25544") + Row("BIG ONE", "340000") +
                      Row("NEXT", "25545") + Row("HUGE", "1000000");
  ASSERT_EQ(Run(input, "UN").kind, end::EndKind::kNormal);
  EXPECT_EQ(PromptRow(1), "FIRST");
  EXPECT_EQ(PromptRow(2), "BIG ONE");
  EXPECT_EQ(PromptRow(3), "NEXT");
  EXPECT_EQ(PromptRow(4), "HUGE");

  // Two questions, both answered Y: nothing is asked about the others.
  ASSERT_EQ(Run(input, "RNYY").kind, end::EndKind::kNormal);
  // Had either of the oversized numbers led to a question, the two Y keys would not have been
  // enough.
  EXPECT_FALSE(session_.terminal().RanOutOfKeys());
  EXPECT_EQ(PromptRow(1), "Include satellite FIRST? Y");
  EXPECT_EQ(PromptRow(2), "Number 340000 too large: BIG ONE");
  EXPECT_EQ(Attribute(25, 9), Attr(kCyan, kBlue));
  EXPECT_EQ(PromptRow(3), "Include satellite NEXT? Y");
  EXPECT_EQ(PromptRow(4), "Number 1000000 too large: HUGE");
  std::vector<std::string> output = SplitCrLf(NewFile());
  EXPECT_EQ(testing::Record(output, 1)[0], "FIRST");
  EXPECT_EQ(testing::Record(output, 2)[0], "NEXT");
  EXPECT_EQ(testing::Record(output, 3)[0], ".");  // only the two were written
}

TEST_F(OmmSessionTest, NamesThatATwoLineFileCouldNotHoldAreTakenAndAnEmptyOneIsNot) {
  // In a two-line file a name line beginning with "1", "2" or a blank is no
  // name line; a message's name stands in a field of its own.
  std::string input = kHeader + Row("2015-049A", "10001") + Row(" X", "10002") + Row("", "10003") +
                      Row("OK", "10004");
  // Four rows but three Y keys: the row with the empty name is passed over without a question.
  ASSERT_EQ(Run(input, "RNYYY").kind, end::EndKind::kNormal);
  EXPECT_FALSE(session_.terminal().RanOutOfKeys());
  EXPECT_EQ(PromptRow(1), "Include satellite 2015-049A? Y");
  // Two blanks, one from the prompt and one that belongs to the name " X".
  EXPECT_EQ(PromptRow(2), "Include satellite  X? Y");
  EXPECT_EQ(PromptRow(3), "Include satellite OK? Y");
}

TEST_F(OmmSessionTest, AnOptionRunFindsNoElementSetsInAHeaderWithoutRows) {
  // Detection accepts a bare header as NASA, so this failure comes from the missing rows. The
  // message spans two panel rows, which are joined to compare it.
  EXPECT_EQ(RunAuto(kHeader).kind, end::EndKind::kDataFailure);
  EXPECT_EQ(PromptRow(1) + PromptRow(2), "No element sets found in elements.txt");
  EXPECT_EQ(RunAuto(kHeader + Row("A", "10001")).kind, end::EndKind::kNormal);
  EXPECT_EQ(session_.state().nasa_encoding, NasaEncoding::kOmmCsv);  // told once, by the search
}

TEST_F(OmmSessionTest, BlankLinesDoNotCountTowardTheBytesDetectionLooksAt) {
  // More than 300 KiB of blanks, tabs and line ends, so the sets start past the 256 KiB limit and
  // are found only if blank lines are left out of the count.
  std::string blank_lines;
  while (blank_lines.size() < 300 * 1024) blank_lines += "   \r\n\r\n\n\t\n";
  std::string sets = testing::CrLf(testing::NasaSet("FRESH 3", "10003"));
  EXPECT_EQ(RunAuto(blank_lines + sets).kind, end::EndKind::kNormal);
  // Number 10003 matches slot 3, whose old name is written in place of FRESH 3.
  EXPECT_EQ(SplitCrLf(NewFile())[0], "SAT3");
  EXPECT_EQ(RunAuto(blank_lines + kHeader + Row("A", "10001")).kind, end::EndKind::kNormal);

  // Other text is counted: past the limit the message says so and names -f.
  std::string comments;
  while (comments.size() < 300 * 1024) comments += "# comment\r\n";
  // The same sets that were found after blank lines are now out of reach behind 300 KiB of text.
  EXPECT_EQ(RunAuto("2" + comments + sets).kind, end::EndKind::kDataFailure);
  EXPECT_EQ(PromptRow(1) + PromptRow(2), "No element sets found in elements.txt");
  EXPECT_EQ(PromptRow(3), "Only its first 256 KiB looked at:");
  EXPECT_EQ(PromptRow(4), "give -f to read it all");
}

}  // namespace
}  // namespace solvarra::readers
