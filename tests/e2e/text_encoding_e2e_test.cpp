// The real binary over files as Notepad saves them as "Unicode" (UTF-16
// with a byte-order mark) and over binary data: a Keplerian or QTH file so
// saved survives every run byte for byte, and element sets so saved update
// the file as the same sets saved as ANSI do.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/session.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

// The bytes as UTF-16 with the mark of its byte order.
std::string SavedAsUnicode(const std::string& text, bool little_endian) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : text) bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  return bytes;
}

class TextEncodingE2eTest : public ::testing::Test {
 protected:
  TextEncodingE2eTest() { CopyExampleFiles(); }
  int RunWithoutTerminal(const std::string& arguments, const std::string& keys) {
    return solvarra::testing::RunWithoutTerminal(dir_.path(), arguments, keys);
  }

  TempDir dir_;
};

TEST_F(TextEncodingE2eTest, AKeplerianOrQthFileSavedAsUnicodeSurvivesEveryRun) {
  struct Case {
    const char* file;
    const char* reason;
  };
  for (const Case& c :
       {Case{"KEPC.DAT", "KEPC.DAT is UTF-16 text, not a Keplerian file: save it as ANSI"},
        Case{"qthc.dat", "qthc.dat is UTF-16 text, not a QTH file: save it as ANSI"}}) {
    for (bool little_endian : {true, false}) {
      SCOPED_TRACE(std::string(c.file) + (little_endian ? " LE" : " BE"));
      CopyExampleFiles();
      std::string unicode = SavedAsUnicode(ReadFile(c.file), little_endian);
      WriteFile(c.file, unicode);
      const std::pair<std::string, std::string> runs[] = {
          {"-u nasa.txt KEPC.DAT KEPC.DAT", ""},  // in place, options answering
          {"-f auto -u amsat.txt KEPC.DAT KEPC.DAT", ""},
          {"nasa.txt KEPC.DAT KEPC.DAT", "\run"},     // the keys piped in
          {"nasa.txt KEPC.NEW KEPC.DAT", "\rrnyyy"},  // a reload into another file
      };
      for (const auto& [arguments, keys] : runs) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(RunWithoutTerminal(arguments, keys), 65);
        EXPECT_EQ(ReadFile(c.file), unicode);
        EXPECT_FALSE(FileExists("KEPC.NEW"));
        if (keys.empty()) {
          EXPECT_EQ(ReadFile("errors.txt"), "solvarra: " + std::string(c.reason) + "\n");
        }
        EXPECT_NE(ReadFile("screen.txt").find(c.reason), std::string::npos);
        EXPECT_EQ(ReadFile("screen.txt").find("(U/R/Q)?"), std::string::npos);  // nothing asked
      }
    }
  }
}

TEST_F(TextEncodingE2eTest, ElementSetsSavedAsUnicodeUpdateTheFileAsTheAnsiOnesDo) {
  const std::string old_file = ReadFile("KEPC.DAT");
  for (const char* input : {"nasa.txt", "amsat.txt"}) {
    SCOPED_TRACE(input);
    WriteFile("KEPC.DAT", old_file);
    ASSERT_EQ(RunWithoutTerminal(std::string("-u ") + input + " KEPC.DAT KEPC.DAT", ""), 0);
    std::string ansi = ReadFile("KEPC.DAT");
    ASSERT_NE(ansi, old_file);
    for (bool little_endian : {true, false}) {
      WriteFile("KEPC.DAT", old_file);
      // From a pipe, as a download saved so comes.
      EXPECT_EQ(RunWithoutTerminal("-u - KEPC.DAT KEPC.DAT",
                                   SavedAsUnicode(ReadFile(input), little_endian)),
                0)
          << ReadFile("errors.txt");
      EXPECT_EQ(ReadFile("KEPC.DAT"), ansi);
    }
  }
  // Binary data is no element sets: the file stays.
  WriteFile("KEPC.DAT", old_file);
  EXPECT_EQ(RunWithoutTerminal("-u /dev/zero KEPC.DAT KEPC.DAT", ""), 65);
  EXPECT_EQ(ReadFile("errors.txt"),
            "solvarra: /dev/zero holds a NUL byte: binary data, not text\n");
  EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
}

}  // namespace
}  // namespace solvarra::testing
