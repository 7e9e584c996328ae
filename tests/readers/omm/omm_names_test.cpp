// An OMM message's name as its record's first line: whatever bytes the name
// holds, in whichever encoding, every record keeps its 17 lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/keplerian_records.h"
#include "support/session.h"

namespace solvarra::readers {
namespace {

using testing::ReadFile;
using testing::SplitCrLf;
using testing::WriteFile;

// The fields of one message but its name, as name and value.
const std::vector<std::pair<std::string, std::string>> kFields = {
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

// One message of each encoding with the name as that encoding writes it
// and catalog number `number`.
std::string Csv(const std::string& name, const std::string& number) {
  std::string header = "OBJECT_NAME,NORAD_CAT_ID";
  std::string row = name + "," + number;
  for (const auto& [field, value] : kFields) {
    header += "," + field;
    row += "," + value;
  }
  return header + "\r\n" + row + "\r\n";
}

std::string Json(const std::string& name, const std::string& number) {
  std::string object = "{\"OBJECT_NAME\":" + name + ",\"NORAD_CAT_ID\":" + number;
  for (const auto& [field, value] : kFields) object += ",\"" + field + "\":\"" + value + "\"";
  return "[" + object + "}]";
}

std::string Xml(const std::string& name, const std::string& number) {
  std::string omm =
      "<omm><OBJECT_NAME>" + name + "</OBJECT_NAME><NORAD_CAT_ID>" + number + "</NORAD_CAT_ID>";
  for (const auto& [field, value] : kFields) omm += "<" + field + ">" + value + "</" + field + ">";
  return "<ndm>" + omm + "</omm></ndm>";
}

std::string Kvn(const std::string& name, const std::string& number) {
  std::string message =
      "CCSDS_OMM_VERS = 2.0\r\nOBJECT_NAME = " + name + "\r\nNORAD_CAT_ID = " + number + "\r\n";
  for (const auto& [field, value] : kFields) message += field + " = " + value + "\r\n";
  return message;
}

TEST(OmmNamesTest, EveryControlByteOfANameIsABlankInEveryEncoding) {
  struct Case {
    const char* what;
    std::string input;
    std::string name_line;
  };
  const Case cases[] = {
      {"a CSV value over two lines", Csv("\"AB\r\nCD\nEF\"", "25544"), "AB  CD EF"},
      {"JSON escapes", Json(R"("AB\r\nCD\nEF\u0000G\u001b[31mH\u007f")", "25544"),
       "AB  CD EF G [31mH "},
      {"XML character references", Xml("AB&#13;&#10;CD&#x9;EF", "25544"), "AB  CD EF"},
      {"KVN bytes",
       Kvn("AB\x1b]0;x\x07"
           "CD\x0c"
           "EF",
           "25544"),
       "AB ]0;x CD EF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::Session session;
    WriteFile("elements.txt", c.input);
    ASSERT_EQ(session.RunWithFiles("RNY").kind, end::EndKind::kNormal);
    EXPECT_FALSE(session.terminal().RanOutOfKeys());
    std::string written = ReadFile("KEPC.NEW");
    std::vector<std::string> lines = SplitCrLf(written);
    ASSERT_EQ(lines.size(), 255u);
    EXPECT_EQ(lines[0], c.name_line);
    EXPECT_EQ(lines[1], "25544U");
    EXPECT_EQ(lines[17], ".");  // the filler records follow in place
    // Nothing but the records' own line ends breaks a line.
    EXPECT_EQ(written.find_first_of(std::string("\n\r\x1b\x07\x0c\x7f\0", 7)), lines[0].size());
  }
}

// The two-line path copies a name line as it reads it: only a line end ends
// it, and the other control bytes stay.
TEST(OmmNamesTest, ATwoLineFilesNameLineIsCopiedAsRead) {
  testing::Session session;
  WriteFile("elements.txt",
            testing::CrLf(testing::NasaSet(std::string("A\tB\x1b[31m\x07", 9), "25544")));
  ASSERT_EQ(session.RunWithFiles("RNY").kind, end::EndKind::kNormal);
  EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW"))[0], std::string("A\tB\x1b[31m\x07", 9));
}

}  // namespace
}  // namespace solvarra::readers
