// The Windows program under Wine, in a real terminal, and beside the POSIX
// program: see wine_runs.h.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/keplerian_records.h"
#include "wine_runs.h"

namespace solvarra::testing {
namespace {

// The window's rows as text, for a failure's message.
std::string RowsAsText(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// The list is built on the first call and kept for the life of the process, so the returned
// reference stays valid. The name must match exactly; an unknown one throws, which fails the
// calling test.
const Scenario& Shared(const std::string& name) {
  static const std::vector<Scenario> scenarios = SharedScenarios();
  for (const Scenario& scenario : scenarios) {
    if (scenario.name == name) return scenario;
  }
  throw std::logic_error("no scenario " + name);
}

TEST(WindowsE2eTest, UpdatesAndReloadsInBothFormatsWriteTheNewFile) {
  for (const char* name :
       {"NASA update, names typed", "NASA reload", "AMSAT update", "AMSAT reload"}) {
    RunResult run = RunInWindow(Program::kWindows, Shared(name));
    EXPECT_EQ(run.status, 0) << name;
    EXPECT_EQ(SplitCrLf(run.files["KEPC.NEW"]).size(), 15u * 17u) << name;
    EXPECT_NE(run.files["KEPC.NEW"], run.files["KEPC.DAT"]) << name;
    EXPECT_NE(run.text[21].find("Satellites in yellow have been updated from"), std::string::npos)
        << name << "\n"
        << RowsAsText(run.text);
    // Below the screen; after a reload the keys typed past its end show there.
    if (std::string(name).find("reload") == std::string::npos) {
      EXPECT_EQ(run.cursor, std::make_pair(1, 26)) << name;
    }
    EXPECT_TRUE(run.terminal_restored) << name;
    EXPECT_EQ(run.files.size(), 5u) << name;  // the demo files and the output: no temporary file
  }
}

TEST(WindowsE2eTest, QuitCtrlCAndBadDataLeaveTheEarlierFilesByteForByte) {
  struct Case {
    const char* name;
    int status;
    const char* file;  // the file the run would have replaced
  };
  for (const Case& c : {Case{"Q", 0, "KEPC.NEW"}, Case{"Ctrl-C in a reload", 255, "KEPC.NEW"},
                        Case{"a bad epoch, in place", 65, "KEPC.DAT"}}) {
    RunResult run = RunInWindow(Program::kWindows, Shared(c.name));
    // A run that did not end shows where it waits.
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << RowsAsText(run.text);
    EXPECT_EQ(run.files[c.file], ReadFile(kExamples + "/KEPC.DAT")) << c.name;
    EXPECT_EQ(run.files.size(), 5u) << c.name;
    EXPECT_TRUE(run.terminal_restored) << c.name;
  }
}

TEST(WindowsE2eTest, AnUpdateInPlaceReplacesTheOldFile) {
  RunResult run = RunInWindow(Program::kWindows, Shared("an update in place"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(SplitCrLf(run.files["KEPC.DAT"]).size(), 15u * 17u);
  EXPECT_NE(run.files["KEPC.DAT"], ReadFile(kExamples + "/KEPC.DAT"));
  // The KEPC.NEW that RunInWindow put there is counted too, though this run does not name it; a
  // leftover temporary file would make six.
  EXPECT_EQ(run.files.size(), 5u);
}

// With no arguments the program asks for each name, and each answer waits for its prompt to show.
// The setup lambda must capture nothing, because Scenario holds a plain function pointer.
TEST(WindowsE2eTest, TypedNamesWithLettersOutsideAsciiOpenAndShowThoseFiles) {
  Scenario typed{"typed",
                 "",
                 {After("input file", Typed("\u00C4\u00D6\u00DC.txt")), Named("Enter"),
                  After("output file", Typed("caf\u00E9.new")), Named("Enter"),
                  After("old keplerian", Named("Enter")), After("QTH", Named("Enter")), Typed("u"),
                  Typed("n")},
                 [](const std::string& dir) {
                   // The input is nasa.txt under the new name, so the typed name has to reach the
                   // file system unchanged for the run to find it.
                   WriteFile(dir + "/\u00C4\u00D6\u00DC.txt", ReadFile(dir + "/nasa.txt"));
                 }};
  RunResult run = RunInWindow(Program::kWindows, typed);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(SplitCrLf(run.files["caf\u00E9.new"]).size(), 15u * 17u);
  EXPECT_EQ(run.text[1], "                   Input file = \u00C4\u00D6\u00DC.txt");
  EXPECT_EQ(run.text[2], "                   Output file = caf\u00E9.new");
}

TEST(WindowsE2eTest, NamesOutsideAsciiOnTheCommandLineOpenThoseFiles) {
  // All three names are given, so the first prompt to wait for is the QTH one.
  Scenario given{"given",
                 "\u00C4\u00D6\u00DC.txt caf\u00E9.new KEPC.DAT",
                 {After("QTH", Named("Enter")), Typed("u"), Typed("n")},
                 [](const std::string& dir) {
                   WriteFile(dir + "/\u00C4\u00D6\u00DC.txt", ReadFile(dir + "/nasa.txt"));
                 }};
  RunResult run = RunInWindow(Program::kWindows, given);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(SplitCrLf(run.files["caf\u00E9.new"]).size(), 15u * 17u);
  EXPECT_EQ(run.text[1], "                   Input file = \u00C4\u00D6\u00DC.txt");
}

TEST(WindowsE2eTest, WithoutAConsoleKeysComeFromStandardInputAndTheScreenGoesToStandardOutput) {
  StreamResult run = RunWithoutConsole(Program::kWindows, "nasa.txt KEPC.DAT KEPC.DAT", "\r\nun");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find("Satellites in yellow have been updated from nasa.txt\r\n"),
            std::string::npos)
      << run.screen;
  EXPECT_EQ(SplitCrLf(run.files["KEPC.DAT"]).size(), 15u * 17u);
  // The end of the keys is Ctrl-C.
  StreamResult ended = RunWithoutConsole(Program::kWindows, "nasa.txt KEPC.DAT KEPC.DAT", "\r");
  EXPECT_EQ(ended.status, 255);
  EXPECT_EQ(ended.files["KEPC.DAT"], ReadFile(kExamples + "/KEPC.DAT"));
}

// A scheduled task's log holds the final screen and the reason after it:
// both in UTF-8.
TEST(WindowsE2eTest, WithoutAConsoleTheScreenAndTheReasonAreBothUtf8) {
  StreamResult run = RunWithoutConsole(Program::kWindows, "-u \u00C4.txt", "");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.screen.find("Input file \"\u00C4.txt\" not found"), std::string::npos)
      << run.screen;
  EXPECT_EQ(run.errors.rfind("Runtime error 002 at open \u00C4.txt: ", 0), 0u) << run.errors;
  EXPECT_EQ((run.screen + run.errors).find('\x8E'), std::string::npos);  // Ä in CP437
}

// Standard error is a text stream on Windows: the report's line ends in CR LF.
TEST(WindowsE2eTest, AFileErrorIsReportedWithTheSystemsNumberAndWords) {
  struct Case {
    const char* arguments;
    int status;
    const char* report;
  };
  // The exit status equals the number in the report: 5 gives 005 and 3 gives 003. The single
  // quotes keep the shell from consuming the backslash in the path.
  for (const Case& c :
       {Case{"nasa.txt locked.dat KEPC.DAT", 5,
             "Runtime error 005 at create locked.dat: Access denied.\r\n"},
        Case{"nasa.txt 'nowhere\\KEPC.NEW' KEPC.DAT", 3,
             "Runtime error 003 at create nowhere\\KEPC.NEW: Path not found.\r\n"}}) {
    // The escape in the keys is a carriage return, followed by the letters u and n.
    StreamResult run =
        RunWithoutConsole(Program::kWindows, c.arguments, "\run", [](const std::string& dir) {
          WriteFile(dir + "/locked.dat", "EARLIER");
          // This replaces the whole mode, leaving no write bit, so creating the output over this
          // file is refused.
          std::filesystem::permissions(dir + "/locked.dat", std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::group_read);
        });
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.errors, c.report) << c.arguments;
    EXPECT_EQ(run.files["locked.dat"], "EARLIER") << c.arguments;
  }
}

// A real full disk, which Wine reports with the system's own number for it.
TEST(WindowsE2eTest, AFullDiskEndsTheRunWith101AndKeepsTheEarlierFile) {
  TempDir dir;
  CopyExampleFiles();
  std::filesystem::create_directory("small");
  // Two pages, both taken by the earlier file: the new file finds no room.
  if (std::system("mount -t tmpfs -o size=8k tmpfs small 2>/dev/null") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  }
  // With 4096-byte pages, 7000 bytes need two (4096 + 2904), which is all of the 8192 bytes
  // mounted.
  std::string earlier(7000, 'E');
  WriteFile("small/KEPC.NEW", earlier);
  WriteFile("keys.txt", "\run");
  // The program's output goes to files, so the echoed exit status is all that reaches
  // CommandOutput. The -w makes setsid wait for the program; without it the status would not
  // reliably be the program's.
  std::string command = "cd " + Quoted(dir.path()) + " && setsid -w " +
                        ProgramCommand(Program::kWindows, "nasa.txt 'small\\KEPC.NEW' KEPC.DAT") +
                        " < keys.txt > screen.txt 2> errors.txt; echo $?";
  int status = std::stoi(CommandOutput(command));
  // The files must be read before the unmount, since a tmpfs loses its contents with it. The
  // unmount in turn comes before the checks and before the temporary directory is removed.
  std::map<std::string, std::string> files = FilesIn(dir.path() + "/small");
  std::system(("umount " + Quoted(dir.path() + "/small")).c_str());
  EXPECT_EQ(status, 101);
  EXPECT_EQ(ReadFile("errors.txt"),
            "Runtime error 101 at write small\\KEPC.NEW: No space left on device.\r\n");
  // Comparing the whole map also shows that no partly written file stayed beside the earlier one.
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"KEPC.NEW", earlier}}));
}

TEST(WindowsE2eTest, AWindowSmallerThan80x25GetsTheNoticeAndCtrlCQuits) {
  for (Program program : {Program::kPosix, Program::kWindows}) {
    TempDir dir;
    CopyExampleFiles();
    // The window is made small before the program starts: Wine's console
    // takes the terminal's size once, at its start.
    TmuxSession session(dir.path(), "sleep 1; " + ProgramCommand(program, "nasa.txt"));
    session.Resize(60, 20);
    ASSERT_TRUE(session.WaitForText("press Ctrl-C to quit.", kWineStepLimit));
    // A console window is called so.
    if (program == Program::kPosix) {
      EXPECT_EQ(session.Row(1), "solvarra needs a terminal of at least 80x25; this one is");
      EXPECT_EQ(session.Row(2), "60x20. Enlarge it to continue, or press Ctrl-C to quit.");
    } else {
      EXPECT_EQ(session.Row(1), "solvarra needs a console window of at least 80x25; this one");
      EXPECT_EQ(session.Row(2), "is 60x20. Enlarge it to continue, or press Ctrl-C to quit.");
    }
    session.Press("C-c");
    EXPECT_EQ(session.WaitForExit(kWineStepLimit), 255);
  }
}

void MakeFolder(const std::string& dir) { std::filesystem::create_directory(dir + "/folder"); }

// Windows refuses a directory as "access denied": both programs say what it is.
TEST(WindowsComparisonTest, ADirectoryAsTheInputOrTheOutputIsCalledSoByBothPrograms) {
  struct Case {
    const char* arguments;
    const char* report;
  };
  for (const Case& c :
       {Case{"-u folder", "Runtime error 113 at open folder: Is a directory.\n"},
        Case{"-u nasa.txt folder", "Runtime error 113 at create folder: Is a directory.\n"}}) {
    StreamResult posix = RunWithoutConsole(Program::kPosix, c.arguments, "", MakeFolder);
    StreamResult windows = RunWithoutConsole(Program::kWindows, c.arguments, "", MakeFolder);
    EXPECT_EQ(posix.status, 113) << c.arguments;
    EXPECT_EQ(windows.status, 113) << c.arguments;
    EXPECT_EQ(posix.errors, c.report) << c.arguments;
    std::string report = c.report;
    EXPECT_EQ(windows.errors, report.insert(report.size() - 1, "\r")) << c.arguments;
  }
}

// The same runs with both programs: what the user sees at the end, cell for
// cell with the colours, where the cursor stands, the exit status and every
// file, byte for byte.
TEST(WindowsComparisonTest, TheWindowsProgramEndsEveryRunAsThePosixProgramDoes) {
  for (const Scenario& scenario : SharedScenarios()) {
    RunResult posix = RunInWindow(Program::kPosix, scenario);
    RunResult windows = RunInWindow(Program::kWindows, scenario);
    ASSERT_TRUE(posix.status.has_value()) << scenario.name;
    EXPECT_EQ(windows.status, posix.status) << scenario.name;
    EXPECT_EQ(windows.screen, posix.screen) << scenario.name;
    EXPECT_EQ(windows.cursor, posix.cursor) << scenario.name;
    EXPECT_EQ(DifferentFiles(windows.files, posix.files), std::vector<std::string>{})
        << scenario.name;
  }
  struct StreamRun {
    const char* arguments;
    const char* keys;
  };
  for (const StreamRun& run :
       {StreamRun{"nasa.txt KEPC.NEW KEPC.DAT", "\r\nun"},
        StreamRun{"amsat.txt KEPC.NEW KEPC.DAT", "\rrayyyyyyyyyyyyyy"},
        StreamRun{"nasa.txt KEPC.DAT KEPC.DAT", "\r"}, StreamRun{"-u amsat.txt", ""},
        StreamRun{"-u -f nasa -q qthc.dat nasa.txt out.dat", ""}}) {
    StreamResult posix = RunWithoutConsole(Program::kPosix, run.arguments, run.keys);
    StreamResult windows = RunWithoutConsole(Program::kWindows, run.arguments, run.keys);
    EXPECT_EQ(windows.status, posix.status) << run.arguments;
    // The same lines, ended by CR LF as Windows' text files are.
    std::string posix_lines;
    for (char c : posix.screen) posix_lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(windows.screen, posix_lines) << run.arguments;
    EXPECT_EQ(DifferentFiles(windows.files, posix.files), std::vector<std::string>{})
        << run.arguments;
  }
}

}  // namespace
}  // namespace solvarra::testing
