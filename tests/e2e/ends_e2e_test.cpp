// How the real binary ends: data that fails, a directory that takes no new
// file, names longer than a line, signals in every wait and at the prompts,
// a resize storm. At every end but the normal one, what stood under the
// output name must still stand there, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/keplerian_records.h"
#include "support/program_run.h"
#include "support/session.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

using std::chrono::seconds;

const std::string kForegroundJob = SOLVARRA_FOREGROUND_JOB;
constexpr const char* kEarlier = "EARLIER FILE\r\n";
constexpr const char* kQthPrompt = "Enter QTH file name";
constexpr const char* kModeQuestion = "(U/R/Q)?";
// A reload that takes every satellite until the 14 slots are full.
const std::string kReloadAll = "rn" + std::string(14, 'y');

// Replaces the first `from` in the file by `to`.
void ReplaceInFile(const std::string& name, const std::string& from, const std::string& to) {
  std::string bytes = ReadFile(name);
  std::size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos) << from << " is not in " << name;
  WriteFile(name, bytes.replace(at, from.size(), to));
}

// Whether the process, which must have reached the element sets, waits in a
// read of a pipe or a FIFO or has read far more than its keys and small files
// (an input that never ends).
bool ReadsTheInput(int pid) {
  return WaitChannel(pid).find("pipe") != std::string::npos || BytesRead(pid) > (1 << 20);
}

class EndsTest : public ::testing::Test {
 protected:
  EndsTest() { CopyExampleFiles(); }
  int RunWithoutTerminal(const std::string& arguments, const std::string& keys,
                         const std::string& as_user = "",
                         const std::string& output = "> screen.txt") {
    return solvarra::testing::RunWithoutTerminal(dir_.path(), arguments, keys, as_user, output);
  }
  // Starts the shell command in a fresh window; the files of an earlier one
  // are removed first.
  TmuxSession& Start(const std::string& command) {
    tmux_.reset();
    std::remove("status");
    std::remove("tty");
    tmux_.emplace(dir_.path(), command);
    return *tmux_;
  }
  // The program with its arguments, as a shell command.
  static std::string Program(const std::string& arguments) {
    return Quoted(kBinary) + " " + arguments;
  }
  // Enter at the QTH prompt, which waits once the three names are given.
  void AnswerTheQthPrompt() {
    ASSERT_TRUE(tmux_->WaitForText(kQthPrompt)) << tmux_->ScreenText();
    tmux_->Press("Enter");
    ASSERT_TRUE(tmux_->WaitForText(kModeQuestion)) << tmux_->ScreenText();
  }
  // Kills a program that outlived its case (one that ignored the signal) and
  // waits for its shell to note the status, which must not pass for the
  // next case's.
  void EndLeftoverProgram(int pid) {
    if (ProcessEnded(pid)) return;
    KillProgramIfRunning(pid);
    tmux_->WaitForExit();
  }
  // The file an update of the example KEPC.DAT from nasa.txt writes, made by
  // a run in the test's own directory.
  std::string UpdatedFile(const std::string& keys = "\run") {
    EXPECT_EQ(RunWithoutTerminal("nasa.txt reference.new KEPC.DAT", keys), 0);
    return ReadFile("reference.new");
  }

  TempDir dir_;
  std::optional<TmuxSession> tmux_;
};

TEST_F(EndsTest, BadDataEndsWith65AndKeepsWhatStoodUnderTheOutputName) {
  struct Failure {
    const char* file;  // the example file whose first `from` becomes `to`
    const char* from;
    const char* to;
    const char* arguments;
    const char* keys;
    const char* message;
    const char* kept;  // the output, byte for byte as before the run
  };
  const std::vector<Failure> failures = {
      // AO-7, the first set, refreshes slot 1: its epoch ends in a letter.
      {"nasa.txt", "20300.90363487", "20300.9036348x", "nasa.txt KEPC.DAT KEPC.DAT", "\run",
       "Error in epoch date", "KEPC.DAT"},
      // A station year after the sets' 2020.
      {"qthc.dat", "\r\n20\r\n", "\r\n21\r\n", "nasa.txt KEPC.DAT KEPC.DAT", "\run",
       "ERROR - QTH year date is  21", "KEPC.DAT"},
      // The second set's line 2 does not begin with 2.
      {"nasa.txt", "\n2 00900", "\n3 00900", "nasa.txt KEPC.NEW KEPC.DAT", "\run",
       "This isn't valid NASA data - halting", "KEPC.NEW"},
      // AO-7's block has no "Inclination:" label.
      {"amsat.txt", "Inclination:", "Inclinaton: ", "amsat.txt KEPC.NEW KEPC.DAT", "\rua",
       "Error in input data, program aborted", "KEPC.NEW"},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.message);
    CopyExampleFiles();
    WriteFile("KEPC.NEW", ReadFile("KEPC.DAT"));  // a complete file from an earlier run
    ReplaceInFile(failure.file, failure.from, failure.to);
    std::string before = ReadFile(failure.kept);
    EXPECT_EQ(RunWithoutTerminal(failure.arguments, failure.keys), 65) << ReadFile("errors.txt");
    EXPECT_NE(ReadFile("screen.txt").find(failure.message), std::string::npos)
        << ReadFile("screen.txt");
    EXPECT_EQ(ReadFile(failure.kept), before);
    EXPECT_TRUE(TemporaryFiles(dir_.path(), ".KEPC.").empty());
  }
}

// A directory that takes no new file: one of root's that the program, run as
// nobody, may not write, or an immutable one. The output files in it are
// writable; only new names cannot be made there.
enum class ClosedDirectory { kNotWritable, kImmutable };

void PrintTo(ClosedDirectory kind, std::ostream* out) {
  *out << (kind == ClosedDirectory::kNotWritable ? "NotWritable" : "Immutable");
}

class ClosedDirectoryTest : public EndsTest, public ::testing::WithParamInterface<ClosedDirectory> {
 protected:
  void SetUp() override {
    closed_ = dir_.path() + "/closed";
    ::mkdir(closed_.c_str(), 0755);
    WriteFile(closed_ + "/KEPC.DAT", ReadFile("KEPC.DAT"));
    WriteFile(closed_ + "/KEPC.NEW", kEarlier);
    if (GetParam() == ClosedDirectory::kNotWritable) {
      ::chmod(dir_.path().c_str(), 0755);  // nobody reads the inputs here
      for (const char* name : {"/KEPC.DAT", "/KEPC.NEW"}) {
        ASSERT_EQ(::chown((closed_ + name).c_str(), 65534, 65534), 0);
      }
      as_user_ = kAsNobody;
    } else {
      if (std::system(("chattr +i " + Quoted(closed_) + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "no immutable directories here";
      }
      immutable_ = true;
    }
  }
  void TearDown() override {
    if (immutable_) std::system(("chattr -i " + Quoted(closed_)).c_str());
  }
  // The program run as the case asks, from the test's directory.
  std::string ClosedProgram(const std::string& arguments) const {
    return as_user_ + " " + Program(arguments);
  }

  std::string closed_;
  std::string as_user_;
  bool immutable_ = false;
};

INSTANTIATE_TEST_SUITE_P(Ends, ClosedDirectoryTest,
                         ::testing::Values(ClosedDirectory::kNotWritable,
                                           ClosedDirectory::kImmutable),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST_P(ClosedDirectoryTest, QuitAndCtrlCKeepTheOutputFile) {
  for (const auto& [key, status] : {std::pair{"q", 0}, std::pair{"C-c", 255}}) {
    SCOPED_TRACE(key);
    Start(ClosedProgram("nasa.txt closed/KEPC.NEW KEPC.DAT"));
    AnswerTheQthPrompt();
    tmux_->Press(key);
    EXPECT_EQ(tmux_->WaitForExit(), status);
    EXPECT_EQ(ReadFile(closed_ + "/KEPC.NEW"), kEarlier);
  }
}

TEST_P(ClosedDirectoryTest, AnInPlaceUpdateWritesWhatItWritesElsewhere) {
  EXPECT_EQ(RunWithoutTerminal("nasa.txt KEPC.DAT KEPC.DAT", "\run"), 0);
  std::string updated = ReadFile("KEPC.DAT");
  ASSERT_EQ(SplitCrLf(updated).size(), 255u);
  EXPECT_EQ(RunWithoutTerminal("nasa.txt closed/KEPC.DAT closed/KEPC.DAT", "\run", as_user_), 0)
      << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile(closed_ + "/KEPC.DAT"), updated);
}

// One run waits at its first question while another writes the file whole;
// then the first one finishes. Its file is the shorter one, so that a run
// that wrote over the other's file without cutting it would leave a mix.
TEST_P(ClosedDirectoryTest, TwoRunsAtOnceLeaveTheWholeFileOfTheLastOne) {
  std::string updated = UpdatedFile();
  std::string reloaded = UpdatedFile("\r" + kReloadAll);
  ASSERT_LT(updated.size(), reloaded.size());

  Start(ClosedProgram("nasa.txt closed/KEPC.NEW KEPC.DAT"));
  AnswerTheQthPrompt();
  EXPECT_EQ(RunWithoutTerminal("nasa.txt closed/KEPC.NEW KEPC.DAT", "\r" + kReloadAll, as_user_), 0)
      << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile(closed_ + "/KEPC.NEW"), reloaded);
  tmux_->Type("un");
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->ScreenText();
  EXPECT_EQ(ReadFile(closed_ + "/KEPC.NEW"), updated);
}

// Written over in place, the file is locked: a run that finds it locked by
// another writer waits for it, the file untouched meanwhile.
TEST_P(ClosedDirectoryTest, ARunWaitsForTheLockOfAnotherWriter) {
  std::string updated = UpdatedFile();
  int lock = ::open((closed_ + "/KEPC.NEW").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  Start(ClosedProgram("nasa.txt closed/KEPC.NEW KEPC.DAT"));
  AnswerTheQthPrompt();
  tmux_->Type("un");
  EXPECT_TRUE(
      tmux_->WaitForText("Waiting for another run to finish with closed/KEPC.NEW", seconds(10)))
      << tmux_->ScreenText();
  EXPECT_EQ(ReadFile(closed_ + "/KEPC.NEW"), kEarlier);
  ::close(lock);
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->ScreenText();
  EXPECT_EQ(ReadFile(closed_ + "/KEPC.NEW"), updated);
}

// Writing over the file in place fails at each of its steps, or past the
// file-size limit: the run reports the error with its reason and the file
// holds its earlier bytes, whichever of the steps failed.
TEST_P(ClosedDirectoryTest, AFailedInPlaceWriteLeavesTheEarlierFile) {
  // Only the calls on the file itself are traced, so "when=1" is its first
  // write and no other one (a sanitizer's runtime writes too). LeakSanitizer
  // does not work under ptrace.
  const std::string inject = "env ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -P " +
                             Quoted(closed_ + "/KEPC.DAT") + " -e inject=";
  struct Case {
    const char* what;
    std::string wrapper;  // goes in front of the program, before the user change
    int status;
    const char* report;
  };
  const std::vector<Case> cases = {
      {"a full disk", inject + "write:error=ENOSPC:when=1", 101,
       "Runtime error 101 at write closed/KEPC.DAT: No space left on device.\n"},
      {"an I/O error", inject + "write:error=EIO:when=1", 5,
       "Runtime error 005 at write closed/KEPC.DAT: Input/output error.\n"},
      {"a failed cut", inject + "ftruncate:error=EIO:when=1", 5,
       "Runtime error 005 at write closed/KEPC.DAT: Input/output error.\n"},
      {"a failed sync", inject + "fsync:error=EIO:when=1", 5,
       "Runtime error 005 at write closed/KEPC.DAT: Input/output error.\n"},
      // Two blocks of 1 KiB: the new bytes stop in the middle of the file.
      {"a size limit", "sh -c 'ulimit -f 2; exec \"$0\" \"$@\"'", 27,
       "Runtime error 027 at write closed/KEPC.DAT: File too large.\n"},
  };
  std::string earlier = ReadFile(closed_ + "/KEPC.DAT");
  ASSERT_GT(earlier.size(), 2048u);
  for (const Case& fault : cases) {
    SCOPED_TRACE(fault.what);
    EXPECT_EQ(RunWithoutTerminal("nasa.txt closed/KEPC.DAT closed/KEPC.DAT", "\run",
                                 fault.wrapper + " " + as_user_),
              fault.status);
    EXPECT_EQ(ReadFile("errors.txt"), fault.report);
    EXPECT_TRUE(ReadFile(closed_ + "/KEPC.DAT") == earlier);
  }
}

// Run A takes its lock and is held up in its first write; run B, started
// meanwhile, waits to read the file until A has written it whole, and then
// builds on A's file. A reloads, B updates, so that the result tells which
// file B read.
TEST_P(ClosedDirectoryTest, TwoInPlaceRunsAtOnceTakeTurns) {
  WriteFile("reloaded.new", UpdatedFile("\r" + kReloadAll));
  ASSERT_EQ(RunWithoutTerminal("nasa.txt reloaded.new reloaded.new", "\run"), 0);
  std::string reloaded_then_updated = ReadFile("reloaded.new");
  ASSERT_NE(reloaded_then_updated, UpdatedFile());

  WriteFile("keys-a.txt", "\r" + kReloadAll);
  std::string run_a = "cd " + Quoted(dir_.path()) +
                      " && (setsid -w env ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -P " +
                      Quoted(closed_ + "/KEPC.DAT") +
                      " -e inject=write:delay_enter=2000000:when=1 " +
                      ClosedProgram("nasa.txt closed/KEPC.DAT closed/KEPC.DAT") +
                      " < keys-a.txt > screen-a.txt 2> errors-a.txt; echo $? > status-a) &";
  ASSERT_EQ(std::system(run_a.c_str()), 0);
  std::this_thread::sleep_for(seconds(1));
  EXPECT_EQ(RunWithoutTerminal("nasa.txt closed/KEPC.DAT closed/KEPC.DAT", "\run", as_user_), 0)
      << ReadFile("errors.txt");
  ASSERT_TRUE(WaitUntil([] { return ReadFile("status-a").ends_with("\n"); }, seconds(20)));
  EXPECT_EQ(ReadFile("status-a"), "0\n") << ReadFile("errors-a.txt");
  EXPECT_TRUE(ReadFile(closed_ + "/KEPC.DAT") == reloaded_then_updated);
}

// A run that waits for another writer's lock is ended by a signal like in
// every other wait, with the file untouched.
TEST_P(ClosedDirectoryTest, ASignalEndsTheWaitForALock) {
  int lock = ::open((closed_ + "/KEPC.NEW").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  WriteFile("keys.txt", "\run");
  std::string start = "cd " + Quoted(dir_.path()) + " && (" +
                      ClosedProgram("nasa.txt closed/KEPC.NEW KEPC.DAT") +
                      " < keys.txt > screen.txt 2> errors.txt & echo $! > pid; wait $!;"
                      " echo $? > status) > /dev/null 2>&1 &";
  ASSERT_EQ(std::system(start.c_str()), 0);
  ASSERT_TRUE(WaitUntil([] { return ReadFile("pid").ends_with("\n"); }, seconds(10)));
  int pid = std::stoi(ReadFile("pid"));
  // The lock is tried again between pauses.
  EXPECT_TRUE(
      WaitUntil([&] { return WaitChannel(pid).find("sleep") != std::string::npos; }, seconds(10)))
      << WaitChannel(pid);
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(WaitUntil([] { return ReadFile("status").ends_with("\n"); }, seconds(5)));
  KillProgramIfRunning(pid);
  ::close(lock);
  EXPECT_EQ(ReadFile("status"), "143\n");
  EXPECT_EQ(ReadFile(closed_ + "/KEPC.NEW"), kEarlier);
}

// Names of 89 characters, in a directory whose name of 71 takes up most of
// them. On the screen they run on as the console wraps them.
TEST_F(EndsTest, LongNamesAreUsedWholeAndShownWhole) {
  std::string directory;  // abc...xyzabc...
  for (int i = 0; i < 71; ++i) directory += static_cast<char>('a' + i % 26);
  ::mkdir(directory.c_str(), 0755);
  std::string input = directory + "/nasa-elements.txt";
  std::string output = directory + "/KEPC.DAT.new-2026";
  WriteFile(input, ReadFile("nasa.txt"));
  WriteFile(directory + "/KEPC.DAT", kEarlier);  // where the name's first 80 characters lead
  // The age of the example's elements is said below the screen.
  Start(Program(input + " " + output + " KEPC.DAT") + " 2> errors.txt");
  AnswerTheQthPrompt();
  tmux_->Type("un");
  ASSERT_EQ(tmux_->WaitForExit(), 0) << tmux_->ScreenText();

  EXPECT_EQ(SplitCrLf(ReadFile(output)).size(), 255u);
  EXPECT_EQ(ReadFile(directory + "/KEPC.DAT"), kEarlier);
  std::vector<std::string> screen = tmux_->Screen();
  // The header from column 20 on; each name's second row is partly covered
  // by the next header line.
  EXPECT_EQ(screen[1], std::string(19, ' ') + "Input file = " + input.substr(0, 48));
  EXPECT_EQ(screen[2], input.substr(48, 19) + "Output file = " + output.substr(0, 47));
  // The output name over the updated column, from column 65 of row 7 on: it
  // ends in column 73 of row 8, after the first refreshed name.
  EXPECT_EQ(screen[7].substr(64), "AO-7" + output.substr(84));
  // The closing message wraps in the 71 columns of its area.
  EXPECT_EQ(screen[21], std::string(9, ' ') + "Satellites in yellow have been updated from " +
                            input.substr(0, 27));
  EXPECT_EQ(screen[22], std::string(9, ' ') + input.substr(27));
}

TEST_F(EndsTest, SignalsEndTheReadOfAnInputThatWaitsOrNeverEnds) {
  ::mkfifo("in.fifo", 0644);
  struct Input {
    const char* what;
    std::string command;  // starts the writer, if any, and the program
    std::string keys;     // up to the wait in the input
  };
  const std::vector<Input> inputs = {
      {"a FIFO whose writer is silent",
       "sleep 30 > in.fifo & echo $! > writer.pid; " + Program("in.fifo KEPC.NEW KEPC.DAT"),
       "\run"},
      // Standard input: Enter at the input prompt. The writer's sleep holds
      // the pipe; the shell does not wait for it.
      {"a pipe that stalls",
       "(head -c 1500 nasa.txt; sleep 30 & echo $! > writer.pid) | " + Program(""), "\r\r\r\run"},
      // Bytes without end and without a line end, none of them a NUL.
      {"an input without end", "tr '\\0' x < /dev/zero | " + Program(""), "\r\r\r\run"},
  };
  const std::vector<std::pair<int, int>> signals = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 255}};
  for (const Input& input : inputs) {
    for (const auto& [signal, status] : signals) {
      SCOPED_TRACE(std::string(input.what) + ", signal " + std::to_string(signal));
      WriteFile("KEPC.NEW", kEarlier);
      std::remove("writer.pid");
      Start(input.command);
      ASSERT_TRUE(tmux_->WaitForText("Enter")) << tmux_->ScreenText();
      int pid = tmux_->ProgramPid();
      ASSERT_GT(pid, 0);
      tmux_->Type(input.keys);
      EXPECT_TRUE(WaitUntil([&] { return ReadsTheInput(pid); }, seconds(10)))
          << WaitChannel(pid) << "\n"
          << tmux_->ScreenText();
      ::kill(pid, signal);
      EXPECT_EQ(tmux_->WaitForExit(seconds(5)), status) << tmux_->ScreenText();
      EXPECT_TRUE(tmux_->TerminalRestored());
      EXPECT_EQ(ReadFile("KEPC.NEW"), kEarlier);
      if (FileExists("writer.pid")) {
        int writer = std::stoi(ReadFile("writer.pid"));
        EXPECT_FALSE(ProcessEnded(writer));  // the program ended while the writer held on
        ::kill(writer, SIGTERM);
      }
      EndLeftoverProgram(pid);
    }
  }
}

// Keys typed after the last question are the run's, never the shell's: when
// the terminal is given back they are thrown away, so that a line typed at
// the wrong moment does not run as a command.
TEST_F(EndsTest, KeysTypedAheadPastTheLastQuestionDoNotReachTheShell) {
  ::mkfifo("in.fifo", 0644);
  int fifo = ::open("in.fifo", O_RDWR | O_CLOEXEC);  // a writer before the program's open
  ASSERT_GE(fifo, 0);
  std::string elements = ReadFile("nasa.txt");
  std::size_t half = elements.size() / 2;
  ASSERT_EQ(::write(fifo, elements.data(), half), static_cast<ssize_t>(half));
  Start(Program("in.fifo KEPC.NEW KEPC.DAT") +
        "; status=$?; read -t 1 -r rest; echo \"[$rest]\" > rest.txt; (exit $status)");
  AnswerTheQthPrompt();
  int pid = tmux_->ProgramPid();
  tmux_->Type("un");
  EXPECT_TRUE(WaitUntil([&] { return ReadsTheInput(pid); }, seconds(10))) << WaitChannel(pid);
  tmux_->Type("echo leaked");
  tmux_->Press("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // for tmux to hand them over
  ASSERT_EQ(::write(fifo, elements.data() + half, elements.size() - half),
            static_cast<ssize_t>(elements.size() - half));
  ::close(fifo);
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->ScreenText();
  EXPECT_EQ(ReadFile("rest.txt"), "[]\n");
  EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW")).size(), 255u);
}

TEST_F(EndsTest, AnEmptyInputNameWithTheTerminalOnStandardInputIsAskedForAgain) {
  Start(Program(""));
  ASSERT_TRUE(tmux_->WaitForText("Enter input file name:"));
  tmux_->Press("Enter");
  ASSERT_TRUE(tmux_->WaitForText("Input file \"\" not found\nEnter input file name:"))
      << tmux_->ScreenText();
  EXPECT_TRUE(tmux_->RowWithColours(5).starts_with("\x1b[31m")) << tmux_->RowWithColours(5);  // red
  tmux_->Type("nasa.txt\r\r\r\rq");
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->ScreenText();
}

TEST_F(EndsTest, CtrlCWhileTheOutputFifoWaitsForItsReaderEndsWith255) {
  ::mkfifo("out.fifo", 0644);
  Start(Program("nasa.txt out.fifo KEPC.DAT"));
  int pid = 0;
  ASSERT_TRUE(WaitUntil([&] { return (pid = tmux_->ProgramPid()) > 0; }, seconds(10)));
  ASSERT_TRUE(WaitUntil([&] { return WaitChannel(pid).find("partner") != std::string::npos; },
                        seconds(10)))
      << WaitChannel(pid);  // the open of a FIFO waits for its partner
  tmux_->Press("C-c");
  EXPECT_EQ(tmux_->WaitForExit(seconds(5)), 255) << tmux_->WindowText();
  EXPECT_TRUE(tmux_->TerminalRestored());
  EXPECT_EQ(tmux_->WindowText().find("Runtime error"), std::string::npos) << tmux_->WindowText();
  EndLeftoverProgram(pid);
}

TEST_F(EndsTest, SigkillAtAQuestionLeavesNoTemporaryNameAndTheEarlierFile) {
  WriteFile("KEPC.NEW", kEarlier);
  Start(Program("nasa.txt KEPC.NEW KEPC.DAT"));
  AnswerTheQthPrompt();
  ::kill(tmux_->ProgramPid(), SIGKILL);
  EXPECT_EQ(tmux_->WaitForExit(), 128 + SIGKILL);
  EXPECT_TRUE(TemporaryFiles(dir_.path()).empty());
  EXPECT_EQ(ReadFile("KEPC.NEW"), kEarlier);
}

TEST_F(EndsTest, OtherSignalsThatEndTheProcessGiveTheTerminalBackFirst) {
  WriteFile("KEPC.NEW", kEarlier);
  for (int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
    SCOPED_TRACE(signal);
    Start(Program("nasa.txt KEPC.NEW KEPC.DAT"));
    AnswerTheQthPrompt();
    ::kill(tmux_->ProgramPid(), signal);
    EXPECT_EQ(tmux_->WaitForExit(), 128 + signal);
    EXPECT_TRUE(tmux_->TerminalRestored());
    EXPECT_TRUE(TemporaryFiles(dir_.path()).empty());
    EXPECT_EQ(ReadFile("KEPC.NEW"), kEarlier);
  }
}

// The output FIFO's reader goes away before the lines are written: the
// write fails and is reported, where SIGPIPE would end the run unseen.
TEST_F(EndsTest, AnOutputPipeWhoseReaderWentAwayIsReportedAsError32) {
  ::mkfifo("out.fifo", 0644);
  Start("sh -c 'echo $$ > reader.pid; exec sleep 30' < out.fifo & " +
        Program("nasa.txt out.fifo KEPC.DAT"));
  ASSERT_TRUE(tmux_->WaitForText(kQthPrompt)) << tmux_->ScreenText();
  // The shell makes the file before echo writes the number into it.
  ASSERT_TRUE(
      WaitUntil([] { return FileExists("reader.pid") && ReadFile("reader.pid").ends_with('\n'); },
                seconds(10)));
  int reader = std::stoi(ReadFile("reader.pid"));
  ::kill(reader, SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return ProcessEnded(reader); }, seconds(10)));
  AnswerTheQthPrompt();
  tmux_->Type("un");
  EXPECT_EQ(tmux_->WaitForExit(), 32) << tmux_->WindowText();
  EXPECT_TRUE(tmux_->WaitForText("Runtime error 032 at write out.fifo: Broken pipe."))
      << tmux_->WindowText();
}

// Started as a job of a shell with job control, so that a stop request
// really stops it.
TEST_F(EndsTest, AStoppedRunGivesTheTerminalBackAndTakesItAgainWhenContinued) {
  std::string updated = UpdatedFile();
  Start("stty -g > modes.txt; " + Quoted(kForegroundJob) + " " +
        Program("nasa.txt KEPC.NEW KEPC.DAT"));
  AnswerTheQthPrompt();
  int pid = tmux_->ProgramPid();
  std::string tty = tmux_->PaneTty();
  ::kill(pid, SIGTSTP);
  ASSERT_TRUE(WaitUntil([&] { return ProcessState(pid) == 'T'; }, seconds(10)));
  EXPECT_EQ(CommandOutput("stty -g < " + tty), ReadFile("modes.txt"));
  WriteFile(tty, "\x1b[H\x1b[2J");  // what the shell would draw meanwhile
  ASSERT_TRUE(WaitUntil(
      [&] { return tmux_->ScreenText().find(kModeQuestion) == std::string::npos; }, seconds(10)));

  ::kill(pid, SIGCONT);
  EXPECT_TRUE(tmux_->WaitForText(std::string("Quit? ") + kModeQuestion)) << tmux_->ScreenText();
  EXPECT_TRUE(tmux_->WaitForText("Old Keplerian file = KEPC.DAT")) << tmux_->ScreenText();
  tmux_->Type("un");
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->ScreenText();
  EXPECT_EQ(ReadFile("KEPC.NEW"), updated);
  KillProgramIfRunning(pid);
}

TEST_F(EndsTest, WithoutATerminalAFailingStandardOutputIsReportedAfterTheFileIsWritten) {
  std::string updated = UpdatedFile();
  EXPECT_EQ(RunWithoutTerminal("nasa.txt KEPC.NEW KEPC.DAT", "\run", "", "> /dev/full"), 101);
  EXPECT_EQ(ReadFile("errors.txt"),
            "Runtime error 101 at write standard output: No space left on device.\n");
  EXPECT_EQ(ReadFile("KEPC.NEW"), updated);
}

// A closed descriptor 0 or 1 would be taken by the first file opened: the
// element lines read as keys, or the screen written into a file. They are
// opened on /dev/null instead, so no keys arrive (a break) and the final
// screen goes nowhere.
TEST_F(EndsTest, ClosedStandardDescriptorsStandForNothing) {
  std::string updated = UpdatedFile();
  std::string earlier = ReadFile("KEPC.DAT");
  EXPECT_EQ(RunWithoutTerminal("nasa.txt KEPC.DAT KEPC.DAT", "", "", "> screen.txt <&-"), 255);
  EXPECT_NE(ReadFile("screen.txt").find("Enter QTH file name (default QTHC.DAT): ^C"),
            std::string::npos)
      << ReadFile("screen.txt");
  EXPECT_EQ(ReadFile("KEPC.DAT"), earlier);
  EXPECT_EQ(RunWithoutTerminal("nasa.txt KEPC.NEW KEPC.DAT", "\run", "", ">&-"), 0)
      << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile("KEPC.NEW"), updated);
}

// The controlling terminal field (tty_nr) of /proc/PID/stat; -1 when unread.
int ControllingTerminal(int pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name_end + 2));
  std::string state, parent, group, session;
  int tty = -1;
  fields >> state >> parent >> group >> session >> tty;
  return tty;
}

// A run without a controlling terminal (a setsid job) waiting at a question:
// a terminal named as a file to read or as the output must not become its
// controlling terminal, and a standard error it was started without stands on
// the null device, so that no file it opens takes descriptor 2.
TEST_F(EndsTest, ARunWithoutATerminalTakesNoneAndStandsOnTheNullDevice) {
  FreeTerminal terminal;
  ASSERT_FALSE(terminal.name().empty());
  const std::string& pty = terminal.name();
  ::mkfifo("keys.fifo", 0600);
  struct Case {
    std::string what;
    std::string arguments;
  };
  const Case cases[] = {
      {"a terminal as the input", Quoted(pty) + " KEPC.NEW KEPC.DAT"},
      {"a terminal as the output", "nasa.txt " + Quoted(pty) + " KEPC.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("status");
    StartInBackground(dir_.path(),
                      "setsid -w " + Program(c.arguments) + " < keys.fifo > screen.txt 2>&-");
    int keys = -1;
    ASSERT_TRUE(WaitUntil([&] { return (keys = ::open("keys.fifo", O_WRONLY | O_NONBLOCK)) >= 0; },
                          seconds(10)));
    int pid = 0;
    // It waits for a key: the input asked for again, or the QTH prompt.
    bool waits = WaitUntil(
        [&] {
          if (pid == 0) pid = ProgramPidIn(dir_.path());
          return pid > 0 && WaitChannel(pid).find("pipe") != std::string::npos;
        },
        seconds(10));
    EXPECT_TRUE(waits) << pid;
    if (waits) {
      EXPECT_EQ(ControllingTerminal(pid), 0);
      std::error_code error;
      EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/2", error),
                "/dev/null");
    }
    ::close(keys);  // the end of the keys ends the run
    EXPECT_EQ(BackgroundStatus(), 255);
    KillProgramIfRunning(pid);
  }
}

TEST_F(EndsTest, ADirectoryNamedAsAFileToReadIsAskedForAgain) {
  ::mkdir("folder", 0755);
  struct Case {
    const char* keys_before;  // from the start up to the name
    const char* message;
    const char* prompt;      // asked again
    const char* keys_after;  // to the end of an update
  };
  const std::vector<Case> cases = {
      {"", "Input file \"folder\" not found", "Enter input file name:", "nasa.txt\r\r\r\run"},
      {"nasa.txt\r\r", "Old Keplerian file \"folder\" not found", "Enter old keplerian file name",
       "\r\run"},
      {"nasa.txt\r\r\r", "QTH file \"folder\" not found", "Enter QTH file name", "\run"},
  };
  for (const Case& directory : cases) {
    SCOPED_TRACE(directory.message);
    std::remove("KEPC.NEW");
    Start(Program(""));
    ASSERT_TRUE(tmux_->WaitForText("Enter input file name:"));
    tmux_->Type(std::string(directory.keys_before) + "folder\r");
    EXPECT_TRUE(tmux_->WaitForText(std::string(directory.message) + "\n" + directory.prompt))
        << tmux_->WindowText();
    tmux_->Type(directory.keys_after);
    EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->WindowText();
    EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW")).size(), 255u);
  }
}

// Sends SIGWINCH to a process every millisecond from a thread of its own,
// for at most `limit`. A pidfd names the process, so that no other process
// that might get its number later is signalled.
class ResizeStorm {
 public:
  ResizeStorm(int pid, std::chrono::milliseconds limit)
      : pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))),
        thread_([this, limit](std::stop_token stop) {
          auto deadline = std::chrono::steady_clock::now() + limit;
          while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
            if (::syscall(SYS_pidfd_send_signal, pidfd_, SIGWINCH, nullptr, 0) == 0) ++sent_;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          running_ = false;
        }) {}
  ~ResizeStorm() {
    thread_.request_stop();
    thread_.join();
    if (pidfd_ >= 0) ::close(pidfd_);
  }
  bool Running() const { return running_; }
  int Sent() const { return sent_; }

 private:
  int pidfd_;
  std::atomic<bool> running_{true};
  std::atomic<int> sent_{0};
  std::jthread thread_;
};

TEST_F(EndsTest, KeysAreAnsweredDuringAResizeStorm) {
  Start(Program("nasa.txt KEPC.NEW KEPC.DAT"));
  ASSERT_TRUE(tmux_->WaitForText(kQthPrompt));
  ResizeStorm storm(tmux_->ProgramPid(), std::chrono::seconds(40));
  ASSERT_TRUE(WaitUntil([&] { return storm.Sent() > 100; }, seconds(10)));
  tmux_->Press("Enter");
  EXPECT_TRUE(tmux_->WaitForText(kModeQuestion, seconds(15))) << tmux_->ScreenText();
  EXPECT_TRUE(storm.Running());
  tmux_->Type("un");
  EXPECT_EQ(tmux_->WaitForExit(seconds(15)), 0) << tmux_->ScreenText();
  EXPECT_TRUE(storm.Running());  // the run ended in the middle of the storm
  EXPECT_TRUE(tmux_->WaitForText("Satellites in yellow have been updated from nasa.txt"))
      << tmux_->ScreenText();
  EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW")).size(), 255u);
}

}  // namespace
}  // namespace solvarra::testing
