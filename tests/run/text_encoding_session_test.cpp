// Files as Windows users have them: saved by Notepad as "Unicode" (UTF-16
// with a byte-order mark), or holding binary data. Element sets so saved
// read as the text they hold; a Keplerian or QTH file so saved, or any file
// with a NUL byte, stops the run before it writes anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/areas.h"
#include "support/amsat_bulletin.h"
#include "support/keplerian_records.h"
#include "support/omm_documents.h"
#include "support/screen_text.h"
#include "support/session.h"
#include "support/two_line_sets.h"

namespace solvarra::run {
namespace {

using testing::CrLf;
using testing::ReadFile;
using testing::WriteFile;

// The bytes as Notepad's "Unicode" saves a text of single bytes: the mark,
// then each byte as one UTF-16 code unit.
std::string SavedAsUnicode(const std::string& text, bool little_endian = true) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : text) bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  return bytes;
}

std::string MessageRow(const testing::Session& session, int row) {
  return testing::AreaRow(session.screen(), console::kMessageLayout, row);
}

TEST(TextEncodingSessionTest, AKeplerianOrQthFileThatIsNoTextEndsTheRunBeforeAnyQuestion) {
  std::string nul_in_a_name = testing::OldFile();
  nul_in_a_name[2] = '\0';
  struct Case {
    const char* file;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"KEPC.DAT", SavedAsUnicode(testing::OldFile()),
       "KEPC.DAT is UTF-16 text, not a Keplerian file: save it as ANSI"},
      {"KEPC.DAT", SavedAsUnicode(testing::OldFile(), false),
       "KEPC.DAT is UTF-16 text, not a Keplerian file: save it as ANSI"},
      {"KEPC.DAT", nul_in_a_name, "KEPC.DAT holds a NUL byte: binary data, not a Keplerian file"},
      {"qthc.dat", SavedAsUnicode(testing::QthFile("20")),
       "qthc.dat is UTF-16 text, not a QTH file: save it as ANSI"},
      {"qthc.dat", std::string("St\0tion\r\n", 9) + testing::QthFile("20"),
       "qthc.dat holds a NUL byte: binary data, not a QTH file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testing::Session session;
    WriteFile("elements.txt", CrLf(testing::NasaSet("FRESH", "10001")));
    WriteFile(c.file, c.bytes);
    // An update in place, typed: the old file is the output.
    end::RunEnd end = session.Run({"elements.txt", "KEPC.DAT", "KEPC.DAT"}, "\rUN");
    EXPECT_EQ(end.kind, end::EndKind::kDataFailure);
    EXPECT_EQ(end.reason, c.message);
    EXPECT_EQ(ReadFile(c.file), c.bytes);
    EXPECT_EQ(session.terminal().KeysLeft(), 2u);  // no question was asked
    EXPECT_EQ(MessageRow(session, 1), c.message);
    EXPECT_EQ(testing::AttributeAt(session.screen(), console::kMessageLayout.left,
                                   console::kMessageLayout.top),
              testing::Attr(console::kRed, console::kBlue));
    EXPECT_EQ(testing::DirectoryNames(),
              (std::vector<std::string>{"KEPC.DAT", "elements.txt", "qthc.dat"}));

    // The same where the options answer: the reason is the run's end.
    RunConfig config = testing::NamesGiven({"elements.txt", "KEPC.DAT", "KEPC.DAT"});
    config.answers = Answers::kOptions;
    config.mode = keplerian::RunMode::kUpdate;
    config.format = readers::InputFormat::kNasa;
    end = session.RunBy(config, "");
    EXPECT_EQ(end.kind, end::EndKind::kDataFailure);
    EXPECT_EQ(end.reason, c.message);
    EXPECT_EQ(ReadFile(c.file), c.bytes);
  }
}

// The keys of a reload that answers Y to every question.
std::string ReloadKeys(char format) { return std::string("\rR") + format + std::string(14, 'Y'); }

// The new file that `input` makes in a reload and in an update.
std::vector<std::string> FilesMadeFrom(const std::string& input, char format) {
  std::vector<std::string> files;
  for (const std::string& keys : {ReloadKeys(format), std::string("\rU") + format}) {
    testing::Session session;
    WriteFile("elements.txt", input);
    EXPECT_EQ(session.RunWithFiles(keys.substr(1)).kind, end::EndKind::kNormal)
        << testing::PromptPanelRow(session.screen(), 1);
    files.push_back(ReadFile("KEPC.NEW"));
  }
  return files;
}

TEST(TextEncodingSessionTest, ElementSetsSavedAsUnicodeUpdateTheFileAsTheAnsiOnesDo) {
  // Real sets (tests/data/active.txt), CR LF, some of them keyed as the old
  // file's slots so that the update refreshes them.
  std::vector<testing::TwoLineSet> real =
      testing::ReadTwoLineSets(SOLVARRA_TEST_DATA "/active.txt");
  real.resize(40);
  std::vector<std::string> two_line, amsat = testing::BulletinHeader();
  for (std::size_t index = 0; index < real.size(); ++index) {
    testing::TwoLineSet set = real[index];
    if (index % 3 == 0) {
      std::string catalog = std::to_string(10001 + index / 3);
      set.line1.replace(2, 5, catalog);
      set.line2.replace(2, 5, catalog);
    }
    two_line.insert(two_line.end(), {set.name, set.line1, set.line2});
    std::vector<std::string> block =
        testing::AmsatBlock(testing::AmsatSetFromNasa(set.name, set.line1, set.line2));
    amsat.insert(amsat.end(), block.begin(), block.end());
  }
  struct Case {
    const char* what;
    std::string input;
    char format;
  };
  const Case cases[] = {
      {"two-line", CrLf(two_line), 'N'},
      {"AMSAT", CrLf(amsat), 'A'},
      {"CSV", testing::Csv("ISS (ZARYA)", "10001"), 'N'},
      {"JSON", testing::Json("\"ISS (ZARYA)\"", "10001"), 'N'},
      {"XML", testing::Xml("ISS (ZARYA)", "10001"), 'N'},
      {"KVN", testing::Kvn("ISS (ZARYA)", "10001"), 'N'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> ansi = FilesMadeFrom(c.input, c.format);
    ASSERT_EQ(testing::SplitCrLf(ansi[0]).size(), 255u);
    EXPECT_NE(ansi[1], testing::OldFile() + testing::FillerRecords(1));  // slot 1 refreshed
    EXPECT_EQ(FilesMadeFrom(SavedAsUnicode(c.input), c.format), ansi);
    EXPECT_EQ(FilesMadeFrom(SavedAsUnicode(c.input, false), c.format), ansi);
  }
}

TEST(TextEncodingSessionTest, ElementSetsWithANulByteAreBadDataThatSayTheyAreNoText) {
  testing::Session session;
  WriteFile("KEPC.NEW", "earlier");
  std::string sets = CrLf(testing::Join({testing::NasaSet("A", "10001"), {"B"}}));
  WriteFile("elements.txt", sets + std::string("\0\0\0", 3));
  end::RunEnd end = session.RunWithFiles("UN");
  EXPECT_EQ(end.kind, end::EndKind::kDataFailure);
  EXPECT_EQ(end.reason, "elements.txt holds a NUL byte: binary data, not text");
  EXPECT_EQ(ReadFile("KEPC.NEW"), "earlier");
  EXPECT_EQ(MessageRow(session, 3), "elements.txt holds a NUL byte: binary data, not text");
}

}  // namespace
}  // namespace solvarra::run
