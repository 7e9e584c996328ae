// An OMM message's name as its record's first line: whatever bytes the name
// holds, in whichever encoding, every record keeps its 17 lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/keplerian_records.h"
#include "support/omm_documents.h"
#include "support/session.h"

namespace solvarra::readers {
namespace {

using testing::Csv;
using testing::Json;
using testing::Kvn;
using testing::ReadFile;
using testing::SplitCrLf;
using testing::WriteFile;
using testing::Xml;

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
