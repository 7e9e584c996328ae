// What the real binary writes on standard error at its ends: one line for
// each reason, whatever bytes the input's names hold, memory that runs out,
// a signal that ends the process in its handler, and no warning after a run
// that wrote nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/session.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

using std::chrono::seconds;

class ReasonsTest : public ::testing::Test {
 protected:
  ReasonsTest() { CopyExampleFiles(); }
  int Run(const std::string& arguments, const std::string& keys = "",
          const std::string& as_user = "") {
    return RunWithoutTerminal(dir_.path(), arguments, keys, as_user);
  }
  // Starts the program in the background without a terminal; gives its id
  // once it runs. Its status goes to the file "status".
  int StartInBackground(const std::string& arguments, const std::string& keys = "") {
    WriteFile("keys.txt", keys);
    std::string start = "cd " + Quoted(dir_.path()) + " && (setsid " + Quoted(kBinary) + " " +
                        arguments +
                        " < keys.txt > screen.txt 2> errors.txt & echo $! > pid; wait $!;"
                        " echo $? > status) > /dev/null 2>&1 &";
    EXPECT_EQ(std::system(start.c_str()), 0);
    EXPECT_TRUE(WaitUntil([] { return ReadFile("pid").ends_with("\n"); }, seconds(10)));
    return std::stoi(ReadFile("pid"));
  }

  TempDir dir_;
};

// Names from the input hold what they like; each reason stays one line, and
// no escape sequence reaches the terminal that shows standard error.
TEST_F(ReasonsTest, ControlBytesOfNamesReachStandardErrorInCaretForm) {
  std::string nasa = ReadFile("nasa.txt");
  WriteFile("escape.txt", "\x1b[31mRED\x07\r" + nasa.substr(nasa.find('\n')));
  EXPECT_EQ(Run("-f nasa escape.txt KEPC.DAT KEPC.DAT", "r"), 64);
  EXPECT_EQ(ReadFile("errors.txt"),
            "solvarra: no terminal to ask \"Include satellite ^[[31mRED^G?\" on; pipe a Y or N "
            "for each satellite, or give -u\n");
  EXPECT_EQ(Run("-u " + Quoted("/x\x1b]0;title\a\nsecond") + " KEPC.DAT KEPC.DAT"), 2);
  EXPECT_EQ(ReadFile("errors.txt"),
            "Runtime error 002 at open /x^[]0;title^G^Jsecond: No such file or directory.\n");
  EXPECT_EQ(Run(Quoted("--bogus\x7f")), 64);
  EXPECT_EQ(ReadFile("errors.txt"),
            "solvarra: unrecognized option '--bogus^?'\n"
            "Try 'solvarra --help' for more information.\n");
}

// A warning is about the file written: a run that wrote none has none, even
// where its sets would have had one.
TEST_F(ReasonsTest, NoWarningFollowsARunThatWroteNothing) {
  std::string sets = ReadFile("nasa.txt");
  for (std::size_t at = 0; (at = sets.find("\n1 ", at)) != std::string::npos; ++at) {
    sets.replace(at + 19, 2, "25");  // years past the QTH year 20: a warning, were it written
  }
  WriteFile("late.txt", sets);
  EXPECT_EQ(Run("-u late.txt /dev/full KEPC.DAT"), 101);
  EXPECT_EQ(ReadFile("errors.txt"),
            "Runtime error 101 at write /dev/full: No space left on device.\n");
  EXPECT_EQ(Run("-u late.txt KEPC.NEW KEPC.DAT"), 0);
  EXPECT_NE(ReadFile("errors.txt").find("solvarra: warning: element sets of 2025"),
            std::string::npos);
}

// Memory that runs out ends the run with the system's report: nothing
// written, the terminal given back, one line on standard error, never an
// abort. (The readers may refuse the input as bad data before memory runs
// out: that end is one line too.)
TEST_F(ReasonsTest, MemoryThatRunsOutEndsTheRunWithTheIoErrorReport) {
  if (kSanitizerRuntime) GTEST_SKIP() << "a sanitizer's runtime needs more address space";
  std::string earlier = ReadFile("KEPC.DAT");
  WriteFile("big.json", "[{\"OBJECT_NAME\":\"" + std::string(64 << 20, 'A') + "\"}]");
  const std::string kOutOfMemory =
      "Runtime error 012 at allocate memory: Cannot allocate memory.\n";
  auto one_reason = [&](std::optional<int> status) {
    std::string errors = ReadFile("errors.txt");
    EXPECT_TRUE(status == 12 || status == 65) << (status ? *status : -1) << " " << errors;
    if (status == 12) {
      EXPECT_EQ(errors, kOutOfMemory);
    } else {
      EXPECT_TRUE(errors.starts_with("solvarra: Line 1")) << errors;
      EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    }
    EXPECT_EQ(ReadFile("KEPC.DAT"), earlier);
    EXPECT_TRUE(TemporaryFiles(dir_.path(), ".KEPC.DAT.").empty());
  };
  const std::string kLimited = "sh -c 'ulimit -v 65536; exec \"$0\" \"$@\"'";
  one_reason(Run("-u big.json KEPC.DAT KEPC.DAT", "", kLimited));
  TmuxSession tmux(dir_.path(), "ulimit -v 65536; " + Quoted(kBinary) +
                                    " -u big.json KEPC.DAT KEPC.DAT 2> errors.txt");
  one_reason(tmux.WaitForExit());
  EXPECT_TRUE(tmux.TerminalRestored());
  EXPECT_EQ(tmux.Cursor(), std::make_pair(1, 26));
}

// Every signal that ends an option run says so on standard error before the
// process ends, also one whose handler ends it (SIGQUIT, SIGUSR1, SIGALRM),
// and also while the run waits for a FIFO's writer.
TEST_F(ReasonsTest, ASignalThatEndsAnOptionRunSaysWhy) {
  ASSERT_EQ(::mkfifo("in.fifo", 0644), 0);
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(signal);
    std::remove("pid");
    std::remove("status");
    int pid = StartInBackground("-u in.fifo KEPC.NEW KEPC.DAT");
    EXPECT_TRUE(WaitUntil([&] { return WaitChannel(pid).find("partner") != std::string::npos; },
                          seconds(10)))
        << WaitChannel(pid);
    ::kill(pid, signal);
    EXPECT_TRUE(WaitUntil([] { return ReadFile("status").ends_with("\n"); }, seconds(10)));
    KillProgramIfRunning(pid);
    EXPECT_EQ(ReadFile("status"), std::to_string(128 + signal) + "\n");
    EXPECT_EQ(ReadFile("errors.txt"),
              "solvarra: ended by signal " + std::to_string(signal) + "; nothing written\n");
    EXPECT_FALSE(FileExists("KEPC.NEW"));
    EXPECT_TRUE(TemporaryFiles(dir_.path()).empty());
  }
  // A run answered by keys says nothing there.
  std::remove("pid");
  int pid = StartInBackground("in.fifo KEPC.NEW KEPC.DAT", "\r");
  EXPECT_TRUE(WaitUntil([&] { return WaitChannel(pid).find("partner") != std::string::npos; },
                        seconds(10)));
  std::remove("status");
  ::kill(pid, SIGQUIT);
  EXPECT_TRUE(WaitUntil([] { return ReadFile("status").ends_with("\n"); }, seconds(10)));
  KillProgramIfRunning(pid);
  EXPECT_EQ(ReadFile("errors.txt"), "");
}

}  // namespace
}  // namespace solvarra::testing
