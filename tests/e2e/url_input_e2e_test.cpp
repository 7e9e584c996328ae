// The real binary fetching its input from a source the test starts on
// 127.0.0.1 (element_source.py): the file it writes, the requests the source
// sees, every failure's status and reason line, and the files a failure
// leaves as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/element_source.h"
#include "support/disk_session.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

class UrlInputProgramTest : public ::testing::Test {
 protected:
  UrlInputProgramTest() { CopyExampleFiles(); }
  // An update of KEPC.DAT in place from `input`, its cache in the test's
  // folder; `environment` goes before the program.
  int Update(const std::string& input, const std::string& environment = "") {
    return RunWithoutTerminal(
        dir_.path(), "-u " + Quoted(input) + " KEPC.DAT KEPC.DAT", "",
        "env XDG_CACHE_HOME=" + Quoted(dir_.path() + "/cache") + " " + environment);
  }
  std::string CopyFolder() const { return dir_.path() + "/cache/solvarra"; }
  // The names in the cache folder, sorted.
  std::vector<std::string> CacheNames() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(CopyFolder())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(CopyFolder()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void AgeTheCopy() {
    ASSERT_EQ(std::system(("touch -d '3 hours ago' " + Quoted(CopyFolder()) + "/*.copy").c_str()),
              0);
  }

  TempDir dir_;
};

// The whole weekly job: the file written is the one the same bytes give from
// a file, the source is asked once, and again only once the copy is two hours
// old, then with the copy's validators, and its 304 reads the copy.
TEST_F(UrlInputProgramTest, AnAddressGivesTheFileItsBytesGiveAndSparesTheSource) {
  ElementSource source(dir_.path());
  WriteFile("sets.txt", source.Sets());
  ASSERT_EQ(RunWithoutTerminal(dir_.path(), "-u sets.txt KEPC.NEW KEPC.DAT", ""), 0);
  std::string from_file = ReadFile("KEPC.NEW");

  ASSERT_EQ(Update(source.Url("/sets")), 0) << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile("KEPC.DAT"), from_file);
  EXPECT_EQ(source.Requests(), std::vector<std::string>{"/sets - -"});
  EXPECT_NE(
      ReadFile("screen.txt").find("Downloaded " + std::to_string(source.Sets().size()) + " bytes"),
      std::string::npos);
  EXPECT_EQ(std::filesystem::status(CopyFolder()).permissions(), std::filesystem::perms::owner_all);

  ASSERT_EQ(Update(source.Url("/sets")), 0);
  EXPECT_EQ(source.Requests().size(), 1u) << "a copy younger than two hours asks nobody";
  EXPECT_NE(ReadFile("screen.txt")
                .find("Read the copy of 0 minutes ago; the source is asked again at 2 hours"),
            std::string::npos);

  AgeTheCopy();
  ASSERT_EQ(Update(source.Url("/sets")), 0);
  ASSERT_EQ(source.Requests().size(), 2u);
  EXPECT_EQ(source.Requests()[1], "/sets \"sets-1\" Sat,_02_Jan_2027_10:00:00_GMT");
  EXPECT_NE(ReadFile("screen.txt").find("Unchanged at the source since the copy of 180 minutes"),
            std::string::npos);
  EXPECT_EQ(ReadFile("KEPC.DAT"), from_file);
  // The 304 made the copy new again.
  ASSERT_EQ(Update(source.Url("/sets")), 0);
  EXPECT_EQ(source.Requests().size(), 2u);
}

TEST_F(UrlInputProgramTest, ARedirectIsFollowedToTheSets) {
  ElementSource source(dir_.path());
  ASSERT_EQ(Update(source.Url("/moved")), 0) << ReadFile("errors.txt");
  EXPECT_EQ(source.Requests(), (std::vector<std::string>{"/moved - -", "/sets - -"}));
}

// Two runs at once for one address: the second waits for the first's
// download and reads its copy.
TEST_F(UrlInputProgramTest, RunsAtOnceAskTheSourceOnce) {
  ElementSource source(dir_.path());
  std::string run = "env XDG_CACHE_HOME=" + Quoted(dir_.path() + "/cache") + " " + Quoted(kBinary) +
                    " -u " + Quoted(source.Url("/slow"));
  std::filesystem::create_directory("first");
  std::filesystem::create_directory("second");
  for (const char* folder : {"first", "second"}) {
    for (const char* name : {"KEPC.DAT", "qthc.dat"}) {
      std::filesystem::copy_file(name, std::string(folder) + "/" + name);
    }
    StartInBackground(folder, run + " KEPC.NEW KEPC.DAT < /dev/null > screen.txt 2>&1");
  }
  for (int tries = 0; tries < 400 && !(FileExists("first/status") && FileExists("second/status"));
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(ReadFile("first/status"), "0\n");
  EXPECT_EQ(ReadFile("second/status"), "0\n");
  EXPECT_EQ(source.Requests(), std::vector<std::string>{"/slow - -"});
  EXPECT_EQ(ReadFile("first/KEPC.NEW"), ReadFile("second/KEPC.NEW"));
}

// Every failure ends with 69, the old file as it was, no copy kept, and one
// line on standard error that names the address, the status and what to do.
TEST_F(UrlInputProgramTest, EveryFailureEndsWith69AndSaysWhy) {
  ElementSource source(dir_.path());
  struct Case {
    std::string url;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {source.Url("/forbidden"),
       "HTTP 403, the source refuses addresses that download too often; wait at least two hours"},
      {source.Url("/busy"), "HTTP 429, the source refuses addresses that download too often"},
      {source.Url("/missing"), "HTTP 404, the group or query does not exist; check the address"},
      {source.Url("/broken"), "HTTP 500, the source failed; try again later"},
      {source.Url("/short"), "HTTP 200, the download was cut short; nothing kept"},
      {source.Url("/reset"), "the download was cut short; nothing kept"},
      {source.Url("/dropped"), "HTTP 200, the download was cut short; nothing kept"},
      {source.Url("/stall"), "HTTP 200, no data came for 2 seconds; try again later"},
      {source.Url("/loop"), "HTTP 302, more than 5 redirects; check the address"},
      {"http://127.0.0.1:1/sets", "the connection was refused; check the address"},
      {"http://solvarra-test.invalid/sets", "the host's name does not resolve"},
  };
  std::string old_file = ReadFile("KEPC.DAT");
  for (const Case& failure : cases) {
    SCOPED_TRACE(failure.url);
    EXPECT_EQ(Update(failure.url, "SOLVARRA_TEST_STALL_SECONDS=2"), 69);
    std::string errors = ReadFile("errors.txt");
    EXPECT_TRUE(errors.starts_with("solvarra: cannot download " + failure.url + ": ")) << errors;
    EXPECT_NE(errors.find(failure.reason), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
    for (const std::string& name : CacheNames()) EXPECT_TRUE(name.ends_with(".lock")) << name;
  }
}

// The cache folder must be the user's own: a symbolic link (which could lead
// into a folder another user chose) and a folder of another user are refused
// with 69, the file as it was, nothing kept in them.
TEST_F(UrlInputProgramTest, ACacheFolderNotTheUsersOwnIsRefused) {
  ElementSource source(dir_.path());
  std::string old_file = ReadFile("KEPC.DAT");
  std::filesystem::create_directories("linked/elsewhere");
  std::filesystem::create_directory_symlink("elsewhere", "linked/solvarra");
  std::vector<std::pair<std::string, std::string>> cases = {
      {"linked", "cannot be used (it is a symbolic link); it must be a folder of your own"}};
  if (::geteuid() == 0) {
    std::filesystem::create_directories("foreign/solvarra");
    ASSERT_EQ(::chown("foreign/solvarra", 65534, 65534), 0);
    cases.push_back(
        {"foreign",
         "cannot be used (it belongs to another user); it must be a folder of your own"});
  }
  for (const auto& [home, reason] : cases) {
    SCOPED_TRACE(home);
    EXPECT_EQ(
        RunWithoutTerminal(dir_.path(), "-u " + Quoted(source.Url("/sets")) + " KEPC.DAT KEPC.DAT",
                           "", "env XDG_CACHE_HOME=" + Quoted(dir_.path() + "/" + home) + " "),
        69);
    EXPECT_EQ(ReadFile("errors.txt"), "solvarra: cannot download " + source.Url("/sets") +
                                          ": the cache folder " + dir_.path() + "/" + home +
                                          "/solvarra " + reason + "\n");
    EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
  }
  EXPECT_TRUE(std::filesystem::is_empty("linked/elsewhere"));
  EXPECT_EQ(source.Requests(), std::vector<std::string>{});
}

// Where the cache home is: $XDG_CACHE_HOME, made with the folders above it
// where they are missing; a relative one is ignored, as is an unset one, for
// ~/.cache.
TEST_F(UrlInputProgramTest, TheCacheHomeIsMadeWhereItIsMissing) {
  ElementSource source(dir_.path());
  std::filesystem::create_directory("home");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"XDG_CACHE_HOME=" + Quoted(dir_.path() + "/new/cache"), "new/cache/solvarra"},
      {"XDG_CACHE_HOME=relative HOME=" + Quoted(dir_.path() + "/home"), "home/.cache/solvarra"},
      {"-u XDG_CACHE_HOME HOME=" + Quoted(dir_.path() + "/home"), "home/.cache/solvarra"},
  };
  for (const auto& [environment, folder] : cases) {
    SCOPED_TRACE(environment);
    std::filesystem::remove_all("home/.cache");
    EXPECT_EQ(
        RunWithoutTerminal(dir_.path(), "-u " + Quoted(source.Url("/sets")) + " KEPC.NEW KEPC.DAT",
                           "", "env " + environment + " "),
        0)
        << ReadFile("errors.txt");
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 3);
  }
  EXPECT_EQ(std::filesystem::status("new").permissions(), std::filesystem::perms::owner_all);
  EXPECT_FALSE(std::filesystem::exists("relative"));
}

// An aged copy that the source sends again cut short stays as it was, the
// file too, and the next ask is still a conditional one.
TEST_F(UrlInputProgramTest, ADownloadCutShortLeavesTheCopyAndTheFile) {
  ElementSource source(dir_.path());
  ASSERT_EQ(Update(source.Url("/sets")), 0);
  std::string copy_folder = CommandOutput("ls -l --time-style=+ " + Quoted(CopyFolder()));
  std::string written = ReadFile("KEPC.DAT");
  AgeTheCopy();
  WriteFile("source/sets-answer", "/short");
  EXPECT_EQ(Update(source.Url("/sets")), 69);
  EXPECT_EQ(ReadFile("KEPC.DAT"), written);
  EXPECT_EQ(CommandOutput("ls -l --time-style=+ " + Quoted(CopyFolder())), copy_folder);
  std::filesystem::remove("source/sets-answer");
  EXPECT_EQ(Update(source.Url("/sets")), 0);
  EXPECT_EQ(source.Requests().back(), "/sets \"sets-1\" Sat,_02_Jan_2027_10:00:00_GMT");
}

// A page of HTML with 200 is no element data, as the same bytes in a file.
TEST_F(UrlInputProgramTest, AnHtmlPageIsNoElementData) {
  ElementSource source(dir_.path());
  std::string old_file = ReadFile("KEPC.DAT");
  EXPECT_EQ(Update(source.Url("/html")), 65);
  EXPECT_EQ(ReadFile("errors.txt"),
            "solvarra: No element sets found in " + source.Url("/html") + "\n");
  EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
}

// A signal while the download stalls ends the run at once, nothing written,
// no copy kept; one that ends the program at once (SIGQUIT) takes its
// download helper with it, so that no process goes on holding the stalled
// connection.
TEST_F(UrlInputProgramTest, ASignalEndsADownloadWithNothingWritten) {
  ElementSource source(dir_.path());
  std::string old_file = ReadFile("KEPC.DAT");
  for (auto [signal_number, status] : {std::pair{SIGTERM, "143\n"}, std::pair{SIGQUIT, "131\n"}}) {
    std::filesystem::remove(dir_.path() + "/status");
    StartInBackground(dir_.path(), "env XDG_CACHE_HOME=" + Quoted(dir_.path() + "/cache") + " " +
                                       Quoted(kBinary) + " -u " + Quoted(source.Url("/stall")) +
                                       " KEPC.DAT KEPC.DAT < /dev/null > screen.txt 2> errors.txt");
    int pid = 0;
    for (int tries = 0; tries < 200 && (pid = ProgramPidIn(dir_.path())) == 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_NE(pid, 0);
    std::string id = std::to_string(pid);
    int helper = 0;
    for (int tries = 0; tries < 200 && (helper == 0 || source.Requests().empty()); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      helper = std::atoi(ReadFile("/proc/" + id + "/task/" + id + "/children").c_str());
    }
    ASSERT_NE(helper, 0);
    ::kill(pid, signal_number);
    for (int tries = 0; tries < 200 && !(FileExists("status") && ProcessEnded(helper)); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(ReadFile("status"), status);
    EXPECT_TRUE(ProcessEnded(helper)) << signal_number;
    EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
    for (const std::string& name : CacheNames()) EXPECT_TRUE(name.ends_with(".lock")) << name;
  }
}

// A signal that ends the program at once (SIGQUIT), while the downloaded
// copy is being kept (held up here in its sync), leaves nothing written and
// no part of the copy in the cache folder.
TEST_F(UrlInputProgramTest, ASignalWhileTheCopyIsKeptLeavesNoPartOfIt) {
  ElementSource source(dir_.path());
  std::string old_file = ReadFile("KEPC.DAT");
  StartInBackground(dir_.path(), "env XDG_CACHE_HOME=" + Quoted(dir_.path() + "/cache") +
                                     " ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null"
                                     " -e trace=fsync -e inject=fsync:delay_enter=3000000:when=1 " +
                                     Quoted(kBinary) + " -u " + Quoted(source.Url("/sets")) +
                                     " KEPC.DAT KEPC.DAT < /dev/null > screen.txt 2> errors.txt");
  auto part_is_there = [this] {
    for (const std::string& name : CacheNames()) {
      if (name.find(".part-") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitUntil(part_is_there, std::chrono::seconds(10)));
  int pid = ProgramPidIn(dir_.path());
  ASSERT_NE(pid, 0);
  ::kill(pid, SIGQUIT);
  EXPECT_EQ(BackgroundStatus(), 131);
  EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
  for (const std::string& name : CacheNames()) EXPECT_TRUE(name.ends_with(".lock")) << name;
}

// In a terminal the message area shows how far the download has come while
// it runs, and Ctrl-C ends it with nothing written.
TEST_F(UrlInputProgramTest, TheScreenShowsTheDownloadAndCtrlCEndsIt) {
  ElementSource source(dir_.path());
  std::string old_file = ReadFile("KEPC.DAT");
  TmuxSession session(dir_.path(), "XDG_CACHE_HOME=" + Quoted(dir_.path() + "/cache") + " " +
                                       Quoted(kBinary) + " -u " + Quoted(source.Url("/stall")) +
                                       " KEPC.DAT KEPC.DAT");
  std::string size = std::to_string(source.Sets().size());
  std::string shown = "Downloading: 100 bytes of " + size + " (" +
                      std::to_string(100 * 100 / source.Sets().size()) + "%)";
  ASSERT_TRUE(session.WaitForText(shown)) << session.ScreenText();
  EXPECT_EQ(session.Row(22), "         " + shown);
  session.Press("C-c");
  EXPECT_EQ(session.WaitForExit(), 255);
  EXPECT_TRUE(session.TerminalRestored());
  EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
  for (const std::string& name : CacheNames()) EXPECT_TRUE(name.ends_with(".lock")) << name;
}

// Over https, a certificate the system does not trust is refused; the same
// source is taken once the test trusts its certificate.
TEST_F(UrlInputProgramTest, AnUntrustedCertificateIsRefused) {
  ASSERT_EQ(std::system("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                        "-addext subjectAltName=IP:127.0.0.1 -keyout key.pem -out cert.pem "
                        "> /dev/null 2>&1"),
            0);
  ElementSource source(dir_.path(), "--tls " + Quoted(dir_.path() + "/cert.pem") + " " +
                                        Quoted(dir_.path() + "/key.pem"));
  std::string old_file = ReadFile("KEPC.DAT");
  EXPECT_EQ(Update(source.Url("/sets", "https")), 69);
  EXPECT_NE(ReadFile("errors.txt").find("the server's certificate is not trusted"),
            std::string::npos)
      << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);

  std::string trusted = "SOLVARRA_TEST_CA_FILE=" + Quoted(dir_.path() + "/cert.pem");
  // Never from https down to http.
  EXPECT_EQ(Update(source.Url("/to-http", "https"), trusted), 69);
  EXPECT_NE(ReadFile("errors.txt").find("HTTP 301 redirects from https to http://"),
            std::string::npos)
      << ReadFile("errors.txt");
  EXPECT_EQ(Update(source.Url("/sets", "https"), trusted), 0) << ReadFile("errors.txt");
}

}  // namespace
}  // namespace solvarra::testing
