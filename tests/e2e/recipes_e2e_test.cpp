// The README's weekly recipes as a user pastes them, the main source's
// address swapped for a local one: the crontab line through sh -c as cron
// runs it, and the systemd unit's command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/element_source.h"
#include "support/disk_session.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

const std::string kReadme = SOLVARRA_TEST_DATA "/../../README.md";
const std::string kMainSource = "https://celestrak.org";

// The README's first line that begins with `start`, without it.
std::string ReadmeLineAfter(const std::string& start) {
  std::ifstream readme(kReadme);
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with(start)) return line.substr(start.size());
  }
  return "";
}

std::string Swapped(std::string command, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = command.find(from)) != std::string::npos;)
    command.replace(at, from.size(), to);
  return command;
}

class RecipesTest : public ::testing::Test {
 protected:
  RecipesTest() {
    std::filesystem::create_directories("home/tracking");
    for (const char* name : {"KEPC.DAT", "qthc.dat"}) {
      WriteFile("home/tracking/" + std::string(name), ReadFile(kExamples + "/" + name));
    }
  }
  // What the same bytes from a file give.
  std::string FromFile() {
    WriteFile("sets.txt", source_.Sets());
    for (const char* name : {"KEPC.DAT", "qthc.dat"}) {
      WriteFile(name, ReadFile(kExamples + "/" + name));
    }
    EXPECT_EQ(RunWithoutTerminal(dir_.path(), "-u sets.txt KEPC.DAT KEPC.DAT", ""), 0);
    return ReadFile("KEPC.DAT");
  }
  // Runs `command` through sh -c with the bare environment cron gives: HOME,
  // and a PATH whose first folder holds the program under test.
  int RunAsCron(const std::string& command) {
    std::string folder = std::filesystem::path(kBinary).parent_path();
    return std::system(("env -i HOME=" + Quoted(dir_.path() + "/home") + " PATH=" + Quoted(folder) +
                        ":/usr/bin:/bin sh -c " + Quoted(command) + " > cron-mail.txt 2>&1")
                           .c_str());
  }

  TempDir dir_;
  ElementSource source_{dir_.path()};
};

TEST_F(RecipesTest, TheCrontabLineUpdatesTheFileAndMailsNothing) {
  std::string line = ReadmeLineAfter("30 6 * * 1  ");
  ASSERT_NE(line.find("solvarra -u '" + kMainSource), std::string::npos) << line;
  std::string expected = FromFile();
  ASSERT_EQ(RunAsCron(Swapped(line, kMainSource, source_.Url(""))), 0) << ReadFile("cron-mail.txt");
  // The demo sets are years old: the mail says so, and says nothing else.
  EXPECT_EQ(WithoutAgeWarning(ReadFile("cron-mail.txt")), "");
  EXPECT_EQ(ReadFile("home/tracking/KEPC.DAT"), expected);
  EXPECT_NE(ReadFile("home/tracking/last-run.txt").find("Satellites in yellow have been updated"),
            std::string::npos);
  EXPECT_EQ(source_.Requests(),
            std::vector<std::string>{"/NORAD/elements/gp.php?GROUP=amateur&FORMAT=csv - -"});
  // The copy is the user's own, in ~/.cache/solvarra.
  EXPECT_EQ(std::filesystem::status("home/.cache/solvarra").permissions(),
            std::filesystem::perms::owner_all);

  // A failed download: the mail says why, with the job's status.
  WriteFile("home/tracking/KEPC.DAT", ReadFile(kExamples + "/KEPC.DAT"));
  std::filesystem::remove_all("home/.cache");
  WriteFile("source/sets-answer", "/forbidden");
  ASSERT_EQ(RunAsCron(Swapped(line, kMainSource, source_.Url(""))), 0);
  EXPECT_EQ(ReadFile("cron-mail.txt"),
            "solvarra: cannot download " + source_.Url("") +
                "/NORAD/elements/gp.php?GROUP=amateur&FORMAT=csv: HTTP 403, the source refuses "
                "addresses that download too often; wait at least two hours before asking again\n"
                "weekly element update failed with status 69\n");
  EXPECT_EQ(ReadFile("home/tracking/KEPC.DAT"), ReadFile(kExamples + "/KEPC.DAT"));
}

// The unit's command, run as systemd would in the unit's folder (its
// quoting and sh's agree for this line: double quotes, no $ or backslash).
TEST_F(RecipesTest, TheSystemdUnitsCommandUpdatesTheFile) {
  std::string command = ReadmeLineAfter("ExecStart=");
  ASSERT_TRUE(command.starts_with("/usr/bin/solvarra -u \"" + kMainSource)) << command;
  std::string expected = FromFile();
  command =
      Swapped(Swapped(command, kMainSource, source_.Url("")), "/usr/bin/solvarra", Quoted(kBinary));
  ASSERT_EQ(RunAsCron("cd \"$HOME/tracking\" && " + command), 0) << ReadFile("cron-mail.txt");
  EXPECT_EQ(ReadFile("home/tracking/KEPC.DAT"), expected);
}

}  // namespace
}  // namespace solvarra::testing
