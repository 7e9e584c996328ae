// solvarra.exe under Wine fetching its input from the local element source
// (tests/e2e/element_source.py) through WinHTTP: what it writes, how it spares
// the source, every failure's end, https; and the zip's Task Scheduler line as
// a user pastes it into cmd.exe.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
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

// A user profile whose name code page 437 cannot spell (C:\Users\Łukasz):
// the program's %LOCALAPPDATA% in the runs below, a folder of the test's.
const std::string kProfile = "Łukasz/AppData/Local";

// The program run by cmd.exe with the profile's %LOCALAPPDATA% (Wine sets the
// variable from its own profile, so cmd sets it for the program), in `dir`,
// without a console. `environment` is what Wine passes on to the program.
std::string InProfile(const std::string& dir, const std::string& arguments,
                      const std::string& environment = "") {
  std::filesystem::create_directories(dir + "/" + kProfile);
  std::string command = "set LOCALAPPDATA=" + WindowsPath(dir + "/" + kProfile) + "&& " +
                        WindowsPath(kWindowsBinary) + " " + arguments;
  return "env LANG=C.UTF-8 " + environment + " " + Quoted(kWineRun) + " " + Quoted(kWinePrefix) +
         " cmd /c " + Quoted(command);
}

int RunInProfile(const std::string& dir, const std::string& arguments,
                 const std::string& environment = "") {
  return std::stoi(CommandOutput("cd " + Quoted(dir) + " && setsid -w " +
                                 InProfile(dir, arguments, environment) +
                                 " < /dev/null > screen.txt 2> errors.txt; echo $?"));
}

std::string CacheFolder(const std::string& dir) { return dir + "/" + kProfile + "/solvarra/cache"; }

// The names in the cache folder but the locks: the copies and what is known
// of them.
std::vector<std::string> KeptNames(const std::string& dir) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(CacheFolder(dir))) return names;
  for (const auto& entry : std::filesystem::directory_iterator(CacheFolder(dir))) {
    std::string name = entry.path().filename();
    if (!name.ends_with(".lock")) names.push_back(name);
  }
  return names;
}

// The file that the source's sets give from a file, by the POSIX program.
std::string FromFile(const std::string& dir, const ElementSource& source) {
  WriteFile("sets.txt", source.Sets());
  EXPECT_EQ(RunIn(dir, Program::kPosix, "-u sets.txt KEPC.NEW KEPC.DAT"), 0);
  std::string written = ReadFile("KEPC.NEW");
  std::filesystem::remove("KEPC.NEW");
  return written;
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

// With %LOCALAPPDATA% in a profile outside the code page the copy is kept and
// read; once it is two hours old (its time is its modification time) it is
// asked for once, with its validators, and the 304 reads it and makes it new.
TEST(WindowsDownloadsTest, AnAgedCopyInAnyProfileIsAskedForOnceWithItsValidators) {
  TempDir dir;
  CopyExampleFiles();
  ElementSource source(dir.path());
  std::string from_file = FromFile(dir.path(), source);
  ASSERT_EQ(RunInProfile(dir.path(), "-u " + source.Url("/sets") + " KEPC.DAT KEPC.DAT"), 0)
      << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile("KEPC.DAT"), from_file);
  EXPECT_EQ(KeptNames(dir.path()).size(), 2u);
  ASSERT_EQ(RunInProfile(dir.path(), "-u " + source.Url("/sets") + " KEPC.DAT KEPC.DAT"), 0);
  EXPECT_EQ(source.Requests().size(), 1u) << "a copy younger than two hours asks nobody";

  ASSERT_EQ(std::system(
                ("touch -d '3 hours ago' " + Quoted(CacheFolder(dir.path())) + "/*.copy").c_str()),
            0);
  ASSERT_EQ(RunInProfile(dir.path(), "-u " + source.Url("/sets") + " KEPC.DAT KEPC.DAT"), 0)
      << ReadFile("errors.txt");
  EXPECT_EQ(source.Requests(), (std::vector<std::string>{
                                   "/sets - -", "/sets \"sets-1\" Sat,_02_Jan_2027_10:00:00_GMT"}));
  EXPECT_NE(ReadFile("screen.txt").find("Unchanged at the source since the copy of 180 minutes"),
            std::string::npos);
  EXPECT_EQ(ReadFile("KEPC.DAT"), from_file);
  ASSERT_EQ(RunInProfile(dir.path(), "-u " + source.Url("/sets") + " KEPC.DAT KEPC.DAT"), 0);
  EXPECT_EQ(source.Requests().size(), 2u);
}

// A body cut short (fewer bytes than announced, or the connection reset) and
// a stall end with 69, the file as it was and nothing kept; an aged copy that
// comes again cut short stays as it was.
TEST(WindowsDownloadsTest, ADownloadCutShortOrStalledEndsWith69AndKeepsNothing) {
  TempDir dir;
  CopyExampleFiles();
  ElementSource source(dir.path());
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"/short", "HTTP 200, the download was cut short; nothing kept"},
      {"/reset", "the download was cut short; nothing kept"},
      {"/stall", "HTTP 200, no data came for 2 seconds; try again later"},
  };
  std::string old_file = ReadFile("KEPC.DAT");
  for (const Case& failure : cases) {
    SCOPED_TRACE(failure.path);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunInProfile(dir.path(), "-u " + source.Url(failure.path) + " KEPC.DAT KEPC.DAT",
                           "SOLVARRA_TEST_STALL_SECONDS=2"),
              69);
    // The stall ends at its limit, not when the source gives up a minute later.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    std::string errors = ReadFile("errors.txt");
    EXPECT_TRUE(errors.starts_with("solvarra: cannot download " + source.Url(failure.path) + ": "))
        << errors;
    EXPECT_NE(errors.find(failure.reason), std::string::npos) << errors;
    EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
    EXPECT_EQ(KeptNames(dir.path()), std::vector<std::string>{});
  }

  ASSERT_EQ(RunInProfile(dir.path(), "-u " + source.Url("/sets") + " KEPC.DAT KEPC.DAT"), 0);
  std::string written = ReadFile("KEPC.DAT");
  ASSERT_EQ(std::system(
                ("touch -d '3 hours ago' " + Quoted(CacheFolder(dir.path())) + "/*.copy").c_str()),
            0);
  std::string copy_folder =
      CommandOutput("ls -l --time-style=+%s " + Quoted(CacheFolder(dir.path())));
  WriteFile("source/sets-answer", "/short");
  EXPECT_EQ(RunInProfile(dir.path(), "-u " + source.Url("/sets") + " KEPC.DAT KEPC.DAT"), 69);
  EXPECT_EQ(ReadFile("KEPC.DAT"), written);
  EXPECT_EQ(CommandOutput("ls -l --time-style=+%s " + Quoted(CacheFolder(dir.path()))),
            copy_folder);
}

// A run killed outright while it keeps the downloaded copy (held up here in
// the copy's flush) leaves no part of the copy in the cache folder: the
// part is marked for deletion until it is whole.
TEST(WindowsDownloadsTest, ARunKilledWhileItKeepsTheCopyLeavesNoPartOfIt) {
  TempDir dir;
  CopyExampleFiles();
  ElementSource source(dir.path());
  std::string old_file = ReadFile("KEPC.DAT");
  std::string run = "strace -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=5000000 " +
                    InProfile(dir.path(), "-u " + source.Url("/sets") + " KEPC.DAT KEPC.DAT");
  // A group of its own, so that the kill reaches every process of the run
  // and no other test's.
  ASSERT_EQ(std::system(("cd " + Quoted(dir.path()) + " && (setsid sh -c " +
                         Quoted("echo $$ > group; exec " + run) +
                         " < /dev/null > screen.txt 2> errors.txt &)")
                            .c_str()),
            0);
  auto part_is_there = [&] {
    for (const std::string& name : KeptNames(dir.path())) {
      if (name.find(".part-") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitUntil(part_is_there, kWineStepLimit));
  ASSERT_TRUE(WaitUntil([] { return ReadFile("group").ends_with("\n"); }, std::chrono::seconds(5)));
  ::kill(-std::stoi(ReadFile("group")), SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return KeptNames(dir.path()).empty(); }, std::chrono::seconds(20)))
      << ::testing::PrintToString(KeptNames(dir.path()));
  EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
}

// Two runs at once for one address: the second waits for the first's
// download and reads its copy; the source is asked once.
TEST(WindowsDownloadsTest, RunsAtOnceAskTheSourceOnce) {
  TempDir dir;
  CopyExampleFiles();
  ElementSource source(dir.path());
  for (const char* folder : {"first", "second"}) {
    std::filesystem::create_directory(folder);
    for (const char* name : {"KEPC.DAT", "qthc.dat"}) {
      std::filesystem::copy_file(name, std::string(folder) + "/" + name);
    }
    std::string run = "cd " + Quoted(folder) + " && (setsid -w " +
                      InProfile(dir.path(), "-u " + source.Url("/slow") + " KEPC.NEW KEPC.DAT") +
                      " < /dev/null > screen.txt 2>&1; echo $? > status) &";
    ASSERT_EQ(std::system(run.c_str()), 0);
  }
  EXPECT_TRUE(WaitUntil(
      [] {
        return ReadFile("first/status").ends_with("\n") &&
               ReadFile("second/status").ends_with("\n");
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(ReadFile("first/status"), "0\n") << ReadFile("first/screen.txt");
  EXPECT_EQ(ReadFile("second/status"), "0\n") << ReadFile("second/screen.txt");
  EXPECT_EQ(source.Requests(), std::vector<std::string>{"/slow - -"});
  EXPECT_EQ(ReadFile("first/KEPC.NEW"), ReadFile("second/KEPC.NEW"));
}

// A certificate that the test makes and puts into the user's Root store
// (the registry key that Windows keeps it in), and takes out again.
class TrustedCertificate {
 public:
  explicit TrustedCertificate(const std::string& pem) {
    std::string fingerprint =
        CommandOutput("openssl x509 -noout -fingerprint -sha1 -in " + Quoted(pem));
    for (char c : fingerprint.substr(fingerprint.find('=') + 1)) {
      if (std::isxdigit(static_cast<unsigned char>(c))) key_ += c;
    }
    key_ = "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" + key_;
    std::string der = CommandOutput("openssl x509 -outform DER -in " + Quoted(pem));
    // The store's record of a certificate: its encoded form as property 32
    // (one, then its length, little-endian), the certificate after it.
    std::string blob;
    for (std::uint32_t word : {32u, 1u, static_cast<std::uint32_t>(der.size())}) {
      for (int i = 0; i < 4; ++i) blob += static_cast<char>((word >> (8 * i)) & 0xFF);
    }
    blob += der;
    std::string hex;
    for (unsigned char byte : blob) {
      char digits[4];
      std::snprintf(digits, sizeof digits, "%s%02x", hex.empty() ? "" : ",", byte);
      hex += digits;
    }
    WriteFile("trust.reg", "REGEDIT4\r\n\r\n[" + key_ + "]\r\n\"Blob\"=hex:" + hex + "\r\n");
    Reg("import trust.reg");
  }
  ~TrustedCertificate() { Reg("delete " + Quoted(key_) + " /f"); }

 private:
  static void Reg(const std::string& words) {
    CommandOutput(Quoted(kWineRun) + " " + Quoted(kWinePrefix) + " reg " + words +
                  " < /dev/null > /dev/null 2>&1; echo");
  }
  std::string key_;
};

// Over https, a certificate the system does not trust is refused; the same
// source is taken once the test trusts its certificate, never down to http.
TEST(WindowsDownloadsTest, AnUntrustedCertificateIsRefusedATrustedOneTaken) {
  TempDir dir;
  CopyExampleFiles();
  ASSERT_EQ(std::system("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                        "-addext subjectAltName=IP:127.0.0.1,DNS:127.0.0.1 -keyout key.pem "
                        "-out cert.pem > /dev/null 2>&1"),
            0);
  ElementSource source(dir.path(), "--tls " + Quoted(dir.path() + "/cert.pem") + " " +
                                       Quoted(dir.path() + "/key.pem"));
  std::string from_file = FromFile(dir.path(), source);
  std::string old_file = ReadFile("KEPC.DAT");
  EXPECT_EQ(RunInProfile(dir.path(), "-u " + source.Url("/sets", "https") + " KEPC.DAT KEPC.DAT"),
            69);
  // Windows says why it refused the certificate; Wine's WinHTTP fails the
  // handshake without saying.
  std::string errors = ReadFile("errors.txt");
  EXPECT_TRUE(errors.find("the server's certificate is not trusted") != std::string::npos ||
              errors.find("no secure connection could be made") != std::string::npos)
      << errors;
  EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
  EXPECT_EQ(source.Requests(), std::vector<std::string>{}) << "nothing was asked of it";

  TrustedCertificate trusted(dir.path() + "/cert.pem");
  EXPECT_EQ(
      RunInProfile(dir.path(), "-u " + source.Url("/to-http", "https") + " KEPC.DAT KEPC.DAT"), 69);
  EXPECT_NE(ReadFile("errors.txt").find("HTTP 301 redirects from https to http://"),
            std::string::npos)
      << ReadFile("errors.txt");
  ASSERT_EQ(RunInProfile(dir.path(), "-u " + source.Url("/sets", "https") + " KEPC.DAT KEPC.DAT"),
            0)
      << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile("KEPC.DAT"), from_file);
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
