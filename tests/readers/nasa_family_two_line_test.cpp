// A two-line file is two-line text whatever its first name holds: the
// encodings are told from the first bytes only where no two-line set opens
// the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/format_detection.h"
#include "readers/nasa_family.h"
#include "support/keplerian_records.h"
#include "support/memory_session.h"

namespace solvarra::readers {
namespace {

using testing::CrLf;
using testing::NasaSet;
using testing::SplitCrLf;

// First names that begin as a document of an OMM encoding does.
const char* const kDocumentLikeNames[] = {
    "[TEST SAT]", "{BRACES}", "<ANGLE>", "NORAD_CAT_ID 1", "CCSDS_OMM_VERS", "No GP data found",
};

TEST(NasaFamilyTwoLineTest, ANameFollowedByLines1And2IsTwoLineTextWhateverItHolds) {
  for (const char* name : kDocumentLikeNames) {
    for (std::string line_end : {"\r\n", "\n", "\r"}) {
      SCOPED_TRACE(name);
      std::vector<std::string> set = NasaSet(name, "10001");
      std::string bytes = "\r\n  \r\n";
      for (const std::string& line : set) bytes += line + line_end;
      auto input = text::TextReader::FromBytes(bytes);
      input->SkipBlankLines();
      EXPECT_EQ(DetectNasaEncoding(*input), NasaEncoding::kTwoLine);
      EXPECT_EQ(input->ReadLine(), name);  // read again from its start
      std::optional<FoundFormat> found = DetectInputFormat(*text::TextReader::FromBytes(bytes));
      ASSERT_NE(found, std::nullopt);
      EXPECT_EQ(found->format, InputFormat::kNasa);
      EXPECT_EQ(found->nasa_encoding, NasaEncoding::kTwoLine);
    }
  }
  // Without a line 1 and a line 2 after it, the first bytes tell.
  const std::pair<std::string, NasaEncoding> others[] = {
      {"[\r\n1 \r\n", NasaEncoding::kOmmJson},
      {"[\r\n1 x\r\n3 x\r\n", NasaEncoding::kOmmJson},
      {"<ndm>\r\n1\r\n2\r\n", NasaEncoding::kOmmXml},
      {"{A}\r\n\r\n1 x\r\n2 x\r\n", NasaEncoding::kOmmJson},  // a line between
  };
  for (const auto& [bytes, encoding] : others) {
    SCOPED_TRACE(bytes);
    auto input = text::TextReader::FromBytes(bytes);
    EXPECT_EQ(DetectNasaEncoding(*input), encoding);
  }
}

TEST(NasaFamilyTwoLineTest, SuchAFileUpdatesByHandAndWithTheFormatFound) {
  for (const char* name : kDocumentLikeNames) {
    SCOPED_TRACE(name);
    testing::MemorySession session;
    // Numbers no old slot holds: the names are written as read.
    session.files().Put("elements.txt",
                        CrLf(testing::Join({NasaSet(name, "20001"), NasaSet("B", "20002")})));
    ASSERT_EQ(session.RunWithFiles("RNYY").kind, end::EndKind::kNormal);
    std::vector<std::string> lines = SplitCrLf(session.files().Contents("KEPC.NEW"));
    EXPECT_EQ(lines[0], name);
    EXPECT_EQ(lines[17], "B");

    run::RunConfig config = testing::NamesGiven({"elements.txt", "KEPC.NEW", "KEPC.DAT"});
    config.answers = run::Answers::kOptions;
    config.mode = keplerian::RunMode::kUpdate;
    config.format = run::FindFormat{};
    session.files().Put("elements.txt", CrLf(NasaSet(name, "10001")));
    ASSERT_EQ(session.RunBy(config, "").kind, end::EndKind::kNormal);
    lines = SplitCrLf(session.files().Contents("KEPC.NEW"));
    EXPECT_EQ(lines[0], "SAT1");
    EXPECT_EQ(lines[3], "101.8190");  // refreshed from the set
  }
}

// Element sets saved as UTF-8 by a Windows editor begin with its mark: the
// file reads as the same sets without it, a blank first line and a name
// that looks like a document included, and no name is written with it.
TEST(NasaFamilyTwoLineTest, AUtf8MarkBeforeTheSetsIsNoPartOfThem) {
  for (std::string opening : {"", "\r\n"}) {
    for (const char* name : {"OSCAR 20001", "[TEST SAT]"}) {
      SCOPED_TRACE(opening + name);
      testing::MemorySession session;
      const std::string sets = CrLf(testing::Join({NasaSet(name, "20001"), NasaSet("B", "20002")}));
      session.files().Put("elements.txt", "\xEF\xBB\xBF" + opening + sets);
      ASSERT_EQ(session.RunWithFiles("RNYY").kind, end::EndKind::kNormal);
      const std::string with_mark = session.files().Contents("KEPC.NEW");
      session.files().Put("elements.txt", sets);
      ASSERT_EQ(session.RunWithFiles("RNYY").kind, end::EndKind::kNormal);
      EXPECT_EQ(with_mark, session.files().Contents("KEPC.NEW"));
      EXPECT_EQ(SplitCrLf(with_mark)[0], name);
    }
  }
}

}  // namespace
}  // namespace solvarra::readers
