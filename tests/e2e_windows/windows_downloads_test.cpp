// solvarra.exe under Wine fetching its input from the local element source
// (tests/e2e/element_source.py) through WinHTTP, and the zip's Task Scheduler
// line as a user pastes it into cmd.exe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/element_source.h"
#include "e2e_windows/wine_runs.h"
#include "support/disk_session.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

const std::string kWindowsReadme = SOLVARRA_TEST_DATA "/../../packaging/README-windows.txt";
const std::string kMainSource = "https://celestrak.org";

// Runs the program in `dir` without a console; its status.
int RunIn(const std::string& dir, Program program, const std::string& arguments) {
  return std::stoi(CommandOutput("cd " + Quoted(dir) + " && setsid -w " +
                                 ProgramCommand(program, arguments) +
                                 " < /dev/null > screen.txt 2> errors.txt; echo $?"));
}

// Wine's name of a folder of this machine.
std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

std::string Swapped(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;)
    text.replace(at, from.size(), to);
  return text;
}

TEST(WindowsDownloadsTest, AnAddressGivesTheFileItsBytesGiveAndSparesTheSource) {
  TempDir dir;
  CopyExampleFiles();
  ElementSource source(dir.path());
  WriteFile("sets.txt", source.Sets());
  ASSERT_EQ(RunIn(dir.path(), Program::kPosix, "-u sets.txt KEPC.NEW KEPC.DAT"), 0);
  std::string from_file = ReadFile("KEPC.NEW");

  ASSERT_EQ(
      RunIn(dir.path(), Program::kWindows, "-u " + source.Url("/sets") + " KEPC.DAT KEPC.DAT"), 0)
      << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile("KEPC.DAT"), from_file);
  EXPECT_EQ(source.Requests(), std::vector<std::string>{"/sets - -"});
  ASSERT_EQ(
      RunIn(dir.path(), Program::kWindows, "-u " + source.Url("/sets") + " KEPC.NEW KEPC.DAT"), 0);
  EXPECT_EQ(source.Requests().size(), 1u) << "a copy younger than two hours asks nobody";

  std::string kept = ReadFile("KEPC.DAT");
  EXPECT_EQ(
      RunIn(dir.path(), Program::kWindows, "-u " + source.Url("/missing") + " KEPC.DAT KEPC.DAT"),
      69);
  EXPECT_EQ(ReadFile("errors.txt"), "solvarra: cannot download " + source.Url("/missing") +
                                        ": HTTP 404, the group or query does not exist; check the "
                                        "address\r\n");
  EXPECT_EQ(ReadFile("KEPC.DAT"), kept);
}

// The line is pasted into cmd.exe: what cmd.exe hands schtasks is what
// `echo` shows of the same words. schtasks keeps the /tr word with its \"
// as quotes, and the task runs it through cmd /c in C:\Tracking (here the
// test's folder, from Wine's C:\ to start with), where
// solvarra.exe, KEPC.DAT and qthc.dat stand.
TEST(WindowsDownloadsTest, TheTaskSchedulerLineRunsAsPastedIntoCmd) {
  std::string line;
  std::ifstream readme(kWindowsReadme);
  for (std::string text; std::getline(readme, text);) {
    if (text.find("schtasks /create") != std::string::npos) line = text;
  }
  const std::string tr = " /tr ";
  ASSERT_NE(line.find(tr), std::string::npos) << line;
  // The README gives the same line.
  EXPECT_NE(ReadFile(SOLVARRA_TEST_DATA "/../../README.md").find("\n" + line.substr(2) + "\n"),
            std::string::npos);
  TempDir dir;
  CopyExampleFiles();
  ElementSource source(dir.path());
  WriteFile("sets.txt", source.Sets());
  ASSERT_EQ(RunIn(dir.path(), Program::kPosix, "-u sets.txt KEPC.NEW KEPC.DAT"), 0);
  std::string from_file = ReadFile("KEPC.NEW");
  std::filesystem::copy_file(kWindowsBinary, "solvarra.exe");

  std::string words = line.substr(line.find(tr) + tr.size());
  words =
      Swapped(Swapped(words, kMainSource, source.Url("")), "C:\\Tracking", WindowsPath(dir.path()));
  WriteFile("paste.bat", "@echo off\r\necho " + words + "\r\n");
  std::string handed = CommandOutput(Quoted(kWineRun) + " " + Quoted(kWinePrefix) +
                                     " cmd /c paste.bat < /dev/null 2>/dev/null");
  while (!handed.empty() && (handed.back() == '\n' || handed.back() == '\r')) handed.pop_back();
  // schtasks' own reading of its word: the outer quotes go, \" is a quote.
  ASSERT_TRUE(handed.size() > 2 && handed.front() == '"' && handed.back() == '"') << handed;
  std::string task = Swapped(handed.substr(1, handed.size() - 2), "\\\"", "\"");
  ASSERT_NE(task.find("GROUP=amateur&FORMAT=csv\" KEPC.DAT"), std::string::npos) << task;

  // The task's cmd /c reads the rest as a batch file's line is read (no %
  // in it, and it does not begin with a quote, which /c would strip).
  const std::string shell = "cmd /c ";
  ASSERT_TRUE(task.starts_with(shell)) << task;
  WriteFile("task.bat", "@echo off\r\n" + task.substr(shell.size()) + "\r\n");
  ASSERT_EQ(
      std::system(("cd / && " + Quoted(kWineRun) + " " + Quoted(kWinePrefix) + " cmd /c " +
                   Quoted(WindowsPath(dir.path() + "/task.bat")) + " < /dev/null > /dev/null 2>&1")
                      .c_str()),
      0);
  EXPECT_EQ(ReadFile("KEPC.DAT"), from_file) << ReadFile("last-run.txt");
  EXPECT_NE(ReadFile("last-run.txt").find("Satellites in yellow have been updated"),
            std::string::npos);
  EXPECT_EQ(source.Requests(),
            std::vector<std::string>{"/NORAD/elements/gp.php?GROUP=amateur&FORMAT=csv - -"});
}

}  // namespace
}  // namespace solvarra::testing
