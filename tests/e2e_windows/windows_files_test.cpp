// The files solvarra.exe writes under Wine where names lead elsewhere: the
// file on standard input, symbolic links, another case of a name, and two
// runs that write one file at once. Beside the POSIX program where the two
// must agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/keplerian_records.h"
#include "support/program_run.h"
#include "wine_runs.h"

namespace solvarra::testing {
namespace {

namespace fs = std::filesystem;

// Runs `program` with `arguments` and the shell's `redirections` in the
// working directory, without a terminal; its exit status.
int RunHere(Program program, const std::string& arguments, const std::string& redirections) {
  return std::stoi(CommandOutput("setsid -w " + ProgramCommand(program, arguments) + " " +
                                 redirections + "; echo $?"));
}

TEST(WindowsFilesTest, TheFileOnStandardInputIsNeverWrittenOver) {
  std::map<Program, int> statuses;
  for (Program program : {Program::kPosix, Program::kWindows}) {
    TempDir dir;
    CopyExampleFiles();
    WriteFile("KEPC.NEW", ReadFile("KEPC.DAT"));
    statuses[program] = RunHere(program, "-u - nasa.txt", "< nasa.txt > screen.txt 2> errors.txt");
    EXPECT_EQ(ReadFile("nasa.txt"), ReadFile(kExamples + "/nasa.txt"));
    EXPECT_NE(ReadFile("errors.txt"), "");
    // Another file that stands there is written as ever.
    EXPECT_EQ(RunHere(program, "-u - KEPC.NEW", "< nasa.txt > screen.txt"), 0);
    EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW")).size(), 15u * 17u);
    EXPECT_NE(ReadFile("KEPC.NEW"), ReadFile("KEPC.DAT"));
  }
  EXPECT_NE(statuses[Program::kWindows], 0);
  EXPECT_EQ(statuses[Program::kWindows], statuses[Program::kPosix]);
}

// Links as a shell makes them: to a file in another directory, and to one
// that is not there yet.
void MakeLinks() {
  fs::create_directory("other");
  WriteFile("other/T.NEW", ReadFile("KEPC.DAT"));
  fs::create_symlink("other/T.NEW", "linked.new");
  fs::create_symlink("other/MADE.NEW", "dangling.new");
}

TEST(WindowsFilesTest, ALinkAsTheOutputStaysALinkAndTheFileItLeadsToIsReplacedOrMade) {
  std::map<Program, std::map<std::string, std::string>> files;
  for (Program program : {Program::kPosix, Program::kWindows}) {
    TempDir dir;
    CopyExampleFiles();
    MakeLinks();
    EXPECT_EQ(RunHere(program, "-u nasa.txt linked.new", "</dev/null >/dev/null"), 0);
    EXPECT_EQ(RunHere(program, "-u amsat.txt dangling.new", "</dev/null >/dev/null"), 0);
    EXPECT_TRUE(fs::is_symlink("linked.new"));
    EXPECT_TRUE(fs::is_symlink("dangling.new"));
    EXPECT_EQ(SplitCrLf(ReadFile("other/T.NEW")).size(), 15u * 17u);
    EXPECT_EQ(SplitCrLf(ReadFile("other/MADE.NEW")).size(), 15u * 17u);
    files[program] = FilesIn(dir.path());
  }
  EXPECT_EQ(DifferentFiles(files[Program::kWindows], files[Program::kPosix]),
            std::vector<std::string>{});
}

TEST(WindowsFilesTest, AFileNamedInAnotherCaseKeepsItsName) {
  TempDir dir;
  CopyExampleFiles();
  EXPECT_EQ(RunHere(Program::kWindows, "-u nasa.txt kepc.dat KEPC.DAT", "</dev/null >/dev/null"),
            0);
  std::map<std::string, std::string> files = FilesIn(dir.path());
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"KEPC.DAT", "amsat.txt", "nasa.txt", "qthc.dat"}));
  EXPECT_EQ(SplitCrLf(files["KEPC.DAT"]).size(), 15u * 17u);
  EXPECT_NE(files["KEPC.DAT"], ReadFile(kExamples + "/KEPC.DAT"));
}

// The old file after the POSIX program's update from `first`, then from
// `second`.
std::string UpdatedInTurn(const std::string& first, const std::string& second) {
  TempDir dir;
  CopyExampleFiles();
  for (const std::string& input : {first, second}) {
    RunHere(Program::kPosix, "-u " + input + " KEPC.DAT KEPC.DAT", "</dev/null >/dev/null");
  }
  return ReadFile("KEPC.DAT");
}

// Two updates of one file started together take turns: each ends 0, and the
// file is the one run's result updated by the other's, whichever came
// first. A few rounds, as the two meet at a different moment in each.
TEST(WindowsFilesTest, TwoRunsThatWriteOneFileAtOnceTakeTurns) {
  std::vector<std::string> results = {UpdatedInTurn("nasa.txt", "amsat.txt"),
                                      UpdatedInTurn("amsat.txt", "nasa.txt")};
  for (int round = 0; round < 5; ++round) {
    TempDir dir;
    CopyExampleFiles();
    std::string both;
    for (const char* input : {"nasa.txt", "amsat.txt"}) {
      both += "(setsid -w " +
              ProgramCommand(Program::kWindows, std::string("-u ") + input + " KEPC.DAT KEPC.DAT") +
              " </dev/null >/dev/null 2>" + input + ".errors; echo $? > " + input + ".status) & ";
    }
    std::system((both + "wait").c_str());
    for (const char* input : {"nasa.txt", "amsat.txt"}) {
      EXPECT_EQ(ReadFile(std::string(input) + ".status"), "0\n") << round << " " << input;
      EXPECT_EQ(WithoutAgeWarning(ReadFile(std::string(input) + ".errors")), "")
          << round << " " << input;
      fs::remove(std::string(input) + ".status");
      fs::remove(std::string(input) + ".errors");
    }
    std::string written = ReadFile("KEPC.DAT");
    EXPECT_TRUE(written == results[0] || written == results[1]) << round;
    // Nothing beside it: no temporary file, no backup, none of Wine's own.
    EXPECT_EQ(FilesIn(dir.path()).size(), 4u) << round;
  }
}

// Windows has no writing over in place: the help says what holds there.
TEST(WindowsFilesTest, TheHelpSaysWhatTheReplaceKeepsOnWindows) {
  TempDir dir;
  RunHere(Program::kWindows, "--help", "</dev/null > help.txt");
  std::string help = ReadFile("help.txt");
  EXPECT_EQ(help.find("other names are kept"), std::string::npos) << help;
  EXPECT_NE(help.find("(hard links) of that file keep the old satellites"), std::string::npos)
      << help;
  // The statuses of Windows' own ends.
  EXPECT_NE(help.find("  255  Ctrl-C\r\n  130  Ctrl-Break\r\n  143  the console window closed"),
            std::string::npos)
      << help;
  EXPECT_EQ(help.find("128+n"), std::string::npos) << help;
}

}  // namespace
}  // namespace solvarra::testing
