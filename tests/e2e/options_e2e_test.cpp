// The real binary run by a script: options that answer the questions, the
// format found from the input, usage errors, and the weekly download that
// must never pass a broken file off as an update.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/disk_session.h"
#include "support/keplerian_records.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

const std::string kTry = "Try 'solvarra --help' for more information.\n";

class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest() { CopyExampleFiles(); }
  int Run(const std::string& arguments, const std::string& keys = "",
          const std::string& output = "> screen.txt") {
    return RunWithoutTerminal(dir_.path(), arguments, keys, "", output);
  }
  // Every file of the directory but the run's own records, by name.
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::string name = entry.path().filename();
      if (name == "screen.txt" || name == "errors.txt" || name == "keys.txt" ||
          name.starts_with("tmux") || name == "status" || name == "tty" || name == ".tmux.conf") {
        continue;
      }
      files[name] = ReadFile(entry.path());
    }
    return files;
  }

  TempDir dir_;
};

TEST_F(OptionsTest, UsageErrorsEndWith64AndDrawNothing) {
  struct Case {
    const char* arguments;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"--bogus", "solvarra: unrecognized option '--bogus'\n"},
      {"-V", "solvarra: invalid option -- 'V'\n"},
      {"--help=x", "solvarra: option '--help' doesn't allow an argument\n"},
      {"-f xml nasa.txt", "solvarra: invalid argument 'xml' for '-f' (nasa, amsat or auto)\n"},
      {"nasa.txt a b c", "solvarra: extra operand 'c'\n"},
      {"-u", "solvarra: missing INPUT: name the element sets (\"-\" for standard input)\n"},
      // Without a terminal the keys come from standard input: a reload would
      // read its answers from the element sets.
      {"- KEPC.NEW",
       "solvarra: '-' holds the keys without a terminal: give -u, or name the input\n"},
      // An option run asks for no name: an empty one is a script's slip.
      {"-u ''", "solvarra: empty name for INPUT\n"},
      {"-u nasa.txt '' KEPC.DAT", "solvarra: empty name for OUTPUT\n"},
      {"-f nasa nasa.txt KEPC.NEW ''", "solvarra: empty name for OLD\n"},
      {"-u --qth= nasa.txt", "solvarra: empty name for '--qth'\n"},
      {"-uq '' nasa.txt", "solvarra: empty name for '-q'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::map<std::string, std::string> before = Files();
    EXPECT_EQ(Run(c.arguments, "\run"), 64);
    EXPECT_EQ(ReadFile("errors.txt"), c.error + kTry);
    EXPECT_EQ(ReadFile("screen.txt"), "");
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(OptionsTest, HelpAndVersionStandWhereverTheyStand) {
  EXPECT_EQ(Run("nasa.txt --version"), 0);
  EXPECT_TRUE(ReadFile("screen.txt").starts_with("solvarra 2.4\nCopyright (C) "));
  EXPECT_EQ(Run("-u nasa.txt --help"), 0);
  std::string help = ReadFile("screen.txt");
  for (const char* option :
       {"-u, --update", "-f, --format=FORMAT", "-q, --qth=FILE", "64 ", "65 "}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(Run("--help", "", "> /dev/full"), 101);
  EXPECT_EQ(ReadFile("errors.txt"),
            "Runtime error 101 at write standard output: No space left on device.\n");
  EXPECT_FALSE(FileExists("KEPC.NEW"));
}

// An option is a typed answer: the run with options ends on the same screen,
// with the same files and status, as the run given the same answers as keys.
TEST_F(OptionsTest, AnOptionRunIsTheRunWithItsAnswersTyped) {
  struct Case {
    const char* options;  // before the names
    const char* names;
    const char* keys;       // the same answers, typed
    const char* keys_left;  // the answers no option gives
  };
  const std::vector<Case> cases = {
      {"-u", "nasa.txt KEPC.NEW KEPC.DAT", "\run", ""},  // the format found
      {"--update --format=nasa", "nasa.txt KEPC.NEW KEPC.DAT", "\run", ""},
      {"-u", "amsat.txt KEPC.NEW KEPC.DAT", "\rua", ""},
      {"-uf amsat", "amsat.txt KEPC.NEW KEPC.DAT", "\rua", ""},
      {"-u", "nasa.txt KEPC.DAT KEPC.DAT", "\run", ""},  // in place
      {"-u", "nasa.txt", "\r\r\run", ""},                // the defaults taken
      {"-f nasa -q qthc.dat", "nasa.txt KEPC.NEW KEPC.DAT", "\rrnyynyyyyyyyyyyyyyyyyy",
       "ryynyyyyyyyyyyyyyyyyy"},  // a reload
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + c.names);
    WriteFile("KEPC.DAT", ReadFile(kExamples + "/KEPC.DAT"));
    std::remove("KEPC.NEW");
    int typed_status = Run(c.names, c.keys);
    std::string typed_screen = ReadFile("screen.txt");
    std::map<std::string, std::string> typed_files = Files();
    WriteFile("KEPC.DAT", ReadFile(kExamples + "/KEPC.DAT"));
    std::remove("KEPC.NEW");
    EXPECT_EQ(Run(std::string(c.options) + " " + c.names, c.keys_left), typed_status);
    EXPECT_EQ(ReadFile("screen.txt"), typed_screen);
    EXPECT_TRUE(Files() == typed_files);
    EXPECT_EQ(typed_status, 0);
  }
}

TEST_F(OptionsTest, OnATerminalAnOptionRunGoesStraightThroughToTheSameScreen) {
  auto final_screen = [&](const std::string& command, const std::string& keys) {
    std::remove("KEPC.NEW");
    std::remove("status");
    TmuxSession tmux(dir_.path(), command);
    if (!keys.empty()) {
      EXPECT_TRUE(tmux.WaitForText("Enter QTH file name"));
      tmux.Press("Enter");
      EXPECT_TRUE(tmux.WaitForText("(U/R/Q)?"));
      tmux.Type(keys);
    }
    EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.ScreenText();
    std::string screen;
    for (int row = 1; row <= 26; ++row) screen += tmux.RowWithColours(row);
    return std::make_pair(screen, ReadFile("KEPC.NEW") + ReadFile("KEPC.DAT"));
  };
  struct Case {
    const char* options;
    const char* names;
    const char* keys;
  };
  const std::vector<Case> cases = {
      {"-u", "nasa.txt KEPC.NEW KEPC.DAT", "un"},
      {"-u", "amsat.txt KEPC.NEW KEPC.DAT", "ua"},
      {"-u -f nasa", "nasa.txt KEPC.DAT KEPC.DAT", "un"},  // in place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + c.names);
    WriteFile("KEPC.DAT", ReadFile(kExamples + "/KEPC.DAT"));
    auto typed = final_screen(Quoted(kBinary) + " " + c.names, c.keys);
    WriteFile("KEPC.DAT", ReadFile(kExamples + "/KEPC.DAT"));
    auto given = final_screen(Quoted(kBinary) + " " + c.options + " " + c.names, "");
    EXPECT_EQ(given.first, typed.first);
    EXPECT_EQ(given.second, typed.second);
    EXPECT_NE(given.first.find("have been updated from"), std::string::npos);
  }
}

TEST_F(OptionsTest, AFileToReadThatDoesNotOpenIsAnIoErrorInsteadOfAQuestion) {
  struct Case {
    const char* arguments;
    int status;
    const char* report;
  };
  const std::vector<Case> cases = {
      {"-u -q station.dat nasa.txt", 2,
       "Runtime error 002 at open station.dat: No such file or directory.\n"},
      {"-u missing.txt", 2, "Runtime error 002 at open missing.txt: No such file or directory.\n"},
      {"-u nasa.txt KEPC.NEW OLD.DAT", 2,
       "Runtime error 002 at open OLD.DAT: No such file or directory.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(c.arguments), c.status);
    EXPECT_EQ(ReadFile("errors.txt"), c.report);
    EXPECT_FALSE(FileExists("KEPC.NEW"));
  }
}

// The weekly job: a download piped into an update in place. One that is not
// element data, or is cut short, must leave the file as it was and say so by
// its status; a good one refreshes it.
TEST_F(OptionsTest, TheCronRecipeUpdatesOnlyFromElementData) {
  std::string earlier = ReadFile("KEPC.DAT");
  std::string nasa = ReadFile("nasa.txt");
  struct Case {
    const char* what;
    std::string download;
    int status;
  };
  const std::vector<Case> cases = {
      {"empty", "", 65},
      {"a web page", "<html><body>503 Service Unavailable</body></html>\r\n", 65},
      {"cut in the middle of a set", nasa.substr(0, nasa.find("\n2 ") + 20), 65},
      {"the wrong format named", nasa, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("download.txt", c.download);
    std::string format = std::string(c.what) == "the wrong format named" ? " -f amsat" : "";
    int status = Run("-u" + format + " - KEPC.DAT KEPC.DAT", "", "> screen.txt < download.txt");
    EXPECT_EQ(status, c.status) << ReadFile("errors.txt");
    EXPECT_TRUE(ReadFile("KEPC.DAT") == earlier);
    std::string screen = ReadFile("screen.txt");
    EXPECT_TRUE(screen.find("No element sets found in -") != std::string::npos ||
                screen.find("This isn't valid NASA data - halting") != std::string::npos)
        << screen;
  }
  WriteFile("download.txt", nasa);
  EXPECT_EQ(Run("-u - KEPC.DAT KEPC.DAT", "", "> screen.txt < download.txt"), 0)
      << ReadFile("errors.txt");
  EXPECT_NE(ReadFile("KEPC.DAT"), earlier);
  EXPECT_EQ(SplitCrLf(ReadFile("KEPC.DAT")).size(), 255u);
}

}  // namespace
}  // namespace solvarra::testing
