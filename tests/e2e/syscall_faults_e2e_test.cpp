// The real binary under strace: each of its system calls failed in turn, the
// order in which it makes the new file durable and names it, and the named
// temporary file it makes where the file system has no unnamed files. Every
// run must end with the whole new file in place, or with a report and what
// stood under the output name kept byte for byte, and leave no temporary
// name behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stop_token>
#include <thread>

#include "support/disk_session.h"
#include "support/keplerian_records.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

using std::chrono::seconds;

constexpr const char* kEarlier = "EARLIER FILE\r\n";
// Enter at the QTH prompt, then an update of NASA sets.
constexpr const char* kUpdateKeys = "\run";
constexpr const char* kUpdateArguments = "nasa.txt KEPC.NEW KEPC.DAT";
// Far longer than a run takes, even under a sanitizer on a busy machine.
constexpr std::chrono::milliseconds kRunLimit{15000};

// strace in front of the program, following it with -f. LeakSanitizer
// cannot stop the world under ptrace, so the leak check is off for these
// runs; other sanitizer options stay as the suite set them.
std::string Strace(const std::string& options) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string leaks_off = (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
  return "env ASAN_OPTIONS=" + Quoted(leaks_off) + " strace -f " + options;
}

// One system call of a traced run: its name, which call of that name it was
// (counted from the start, as strace's when= counts), and its trace line
// from the name on.
struct Call {
  std::string name;
  int occurrence = 0;
  std::string line;
};

bool IsCallName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::islower(c) || std::isdigit(c) || c == '_';
  });
}

// The calls of the trace's first process, in order. Exit and signal lines and
// the second half of an interrupted call are no calls.
std::vector<Call> CallsOf(const std::string& trace) {
  std::vector<Call> calls;
  std::map<std::string, int> counts;
  std::istringstream lines(trace);
  std::string line, first_pid;
  while (std::getline(lines, line)) {
    std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string pid = line.substr(0, space);
    if (first_pid.empty()) first_pid = pid;
    std::size_t start = line.find_first_not_of(' ', space);
    std::size_t paren = line.find('(', start);
    if (pid != first_pid || start == std::string::npos || paren == std::string::npos) continue;
    std::string name = line.substr(start, paren - start);
    if (IsCallName(name)) calls.push_back({name, ++counts[name], line.substr(start)});
  }
  return calls;
}

// The descriptor number a call's line starts with, e.g. 4 of "close(4)" or
// of "write(4</tmp/x/#12>, ...)"; -1 when it starts with none.
int FirstDescriptor(const Call& call) {
  std::size_t at = call.name.size() + 1;
  if (at >= call.line.size() || !std::isdigit(static_cast<unsigned char>(call.line[at]))) return -1;
  return std::atoi(call.line.c_str() + at);
}

// Calls that the sanitizer runtime makes for itself: its memory (mmap and
// kin) and the pipe through which it probes whether memory can be read (the
// pipe2, the write to its end and the closes of both ends).
std::vector<bool> SanitizerRuntimeCalls(const std::vector<Call>& calls) {
  static const std::set<std::string> kMemoryCalls = {"mmap", "munmap", "mprotect", "madvise",
                                                     "mremap"};
  std::vector<bool> runtime(calls.size(), false);
  std::set<int> probe_pipe;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    int fd = FirstDescriptor(call);
    if (kMemoryCalls.count(call.name)) {
      runtime[i] = true;
    } else if (call.name == "pipe2") {
      int ends[2];
      if (std::sscanf(call.line.c_str(), "pipe2([%d, %d]", &ends[0], &ends[1]) == 2) {
        probe_pipe = {ends[0], ends[1]};
      }
      runtime[i] = true;
    } else if ((call.name == "write" || call.name == "close") && probe_pipe.count(fd)) {
      runtime[i] = true;
      if (call.name == "close") probe_pipe.erase(fd);
    }
  }
  return runtime;
}

// A call to fail. `in_start_up`: the C library's start-up makes it, before
// the program's first call of its own (the open of its terminal), and a
// failure there may end the process in the library's own way. `syncs_file`:
// it makes a file's bytes durable, so its failure must not pass unreported.
struct Injection {
  Call call;
  bool in_start_up = false;
  bool syncs_file = false;
};

// The descriptor a successful open gave, or -1.
int OpenedDescriptor(const Call& call) {
  if (call.name != "open" && call.name != "openat") return -1;
  std::size_t result = call.line.rfind(" = ");
  if (result == std::string::npos ||
      !std::isdigit(static_cast<unsigned char>(call.line[result + 3]))) {
    return -1;
  }
  return std::atoi(call.line.c_str() + result + 3);
}

// The calls of a clean run to fail one at a time. Passed over:
// - execve, done before strace can fail anything; the exits, which never
//   return; rt_sigreturn, which returns into code that a signal interrupted;
// - brk, which tells a failure by giving the old break and never an error
//   number, so that an injected error reads as a break far away;
// - the close of a file opened for reading only. Linux frees the descriptor
//   of a close that fails, while strace's failed close keeps it open, and
//   with it the file's shared lock, in which no real failure leaves it
//   (nothing of a file only read can be lost);
// - in a sanitizer build, the start-up and the runtime's own calls: they
//   test the runtime.
std::vector<Injection> InjectionsOf(const std::vector<Call>& calls) {
  static const std::set<std::string> kPassedOver = {"execve", "exit", "exit_group", "rt_sigreturn",
                                                    "brk"};
  auto own_start = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
    return call.line.find("\"/dev/tty\"") != std::string::npos;
  });
  std::size_t first_own = own_start == calls.end() ? 0 : own_start - calls.begin();
  std::vector<bool> runtime =
      kSanitizerRuntime ? SanitizerRuntimeCalls(calls) : std::vector<bool>(calls.size(), false);
  std::map<int, std::string> opened_with;  // each open descriptor's open call
  std::vector<Injection> injections;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    int fd = FirstDescriptor(call);
    std::string opened = opened_with.count(fd) ? opened_with[fd] : "";
    if (int made = OpenedDescriptor(call); made >= 0) opened_with[made] = call.line;
    if (call.name == "close") opened_with.erase(fd);
    bool in_start_up = i < first_own;
    bool read_only = opened.find("O_RDONLY") != std::string::npos;
    if (kPassedOver.count(call.name) || runtime[i] || (kSanitizerRuntime && in_start_up) ||
        (call.name == "close" && read_only)) {
      continue;
    }
    bool syncs_file = (call.name == "fsync" || call.name == "fdatasync") && !opened.empty() &&
                      opened.find("O_DIRECTORY") == std::string::npos;
    injections.push_back({call, in_start_up, syncs_file});
  }
  return injections;
}

// The strace options that fail the call with `error`. strace fails only the
// calls it traces (under -e trace=none it fails none), so the call is traced
// and the trace thrown away.
std::string FailOptions(const Call& call, const std::string& error) {
  return "-o /dev/null -e trace=" + call.name + " -e inject=" + call.name + ":error=" + error +
         ":when=" + std::to_string(call.occurrence);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Replaces the first `from` in the file by `to`.
void ReplaceInFile(const std::string& name, const std::string& from, const std::string& to) {
  std::string bytes = ReadFile(name);
  std::size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos) << from << " is not in " << name;
  WriteFile(name, bytes.replace(at, from.size(), to));
}

// Runs `run`; should the program in `dir` still run after `limit`, kills it
// (by its pid), so that a run that waits forever ends, as killed. `stuck_in`
// is then the kernel function it waited in, and stays empty otherwise.
template <typename Run>
int RunWithinLimit(const std::string& dir, std::chrono::milliseconds limit, std::string& stuck_in,
                   Run run) {
  std::jthread watchdog([&](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    if (wake.wait_for(lock, stop, limit, [] { return false; }) || stop.stop_requested()) return;
    int pid = ProgramPidIn(dir);
    stuck_in = pid > 0 ? WaitChannel(pid) : "strace";
    if (stuck_in.empty()) stuck_in = "a run";
    KillProgramIfRunning(pid);
  });
  int status = run();
  watchdog.request_stop();
  watchdog.join();
  return status;
}

class SyscallFaultTest : public ::testing::Test {
 protected:
  SyscallFaultTest() { CopyExampleFiles(); }

  // Runs the program without a terminal, `strace_options` given to strace
  // in front of it.
  int RunTraced(const std::string& arguments, const std::string& keys,
                const std::string& strace_options) {
    return RunWithoutTerminal(dir_.path(), arguments, keys, Strace(strace_options));
  }
  // The file an update of the example KEPC.DAT from nasa.txt writes, made by
  // a clean run.
  std::string UpdatedFile() {
    EXPECT_EQ(RunWithoutTerminal(dir_.path(), "nasa.txt reference.new KEPC.DAT", kUpdateKeys), 0);
    return ReadFile("reference.new");
  }

  // Which openat of an update run carries O_TMPFILE.
  int UnnamedFileOpen() {
    EXPECT_EQ(RunTraced(kUpdateArguments, "\rq", "-o open.trace -e trace=openat"), 0);
    for (const Call& call : CallsOf(ReadFile("open.trace"))) {
      if (call.line.find("O_TMPFILE") != std::string::npos) return call.occurrence;
    }
    ADD_FAILURE() << "no unnamed file was made:\n" << ReadFile("open.trace");
    return 0;
  }
  // strace options that refuse the unnamed file as a file system without
  // them does, so that the program makes a named temporary file instead;
  // the opens and removals go to fallback.trace.
  static std::string NoUnnamedFiles(int open) {
    return "-o fallback.trace -e trace=openat,unlink -e inject=openat:error=EOPNOTSUPP:when=" +
           std::to_string(open);
  }
  // Whether the run traced with NoUnnamedFiles made its named temporary file.
  static bool MadeNamedTemporary() {
    for (const Call& call : CallsOf(ReadFile("fallback.trace"))) {
      if (call.name == "openat" && call.line.find("/.KEPC.NEW.") != std::string::npos &&
          call.line.find("O_EXCL") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  TempDir dir_;
};

// The two ways the new file reaches its name: a new file renamed over the
// output, or, in a directory that takes no new file, the existing file
// written over in place.
struct OutputPath {
  const char* name;
  const char* arguments;  // input, output and old file
  const char* directory;  // the output's directory, in the test's directory
  const char* output;     // the output file, in the test's directory
  bool immutable;         // `directory` is made immutable
};

void PrintTo(const OutputPath& path, std::ostream* out) { *out << path.name; }

const OutputPath kReplaced{"ReplacedByANewFile", kUpdateArguments, ".", "KEPC.NEW", false};
const OutputPath kInPlace{"WrittenOverInPlace", "nasa.txt closed/KEPC.DAT closed/KEPC.DAT",
                          "closed", "closed/KEPC.DAT", true};

// What a run left behind.
struct RunResult {
  int status = 0;
  std::string stuck_in;  // where it waited when killed after kRunLimit
  std::string errors;    // standard error
  std::string screen;    // the final screen on standard output
  std::string output;    // the output file's bytes
  bool attributes_kept = false;
  std::vector<std::string> temporaries;
};

class SyscallFaultSweepTest : public SyscallFaultTest,
                              public ::testing::WithParamInterface<OutputPath> {
 protected:
  void SetUp() override {
    if (!GetParam().immutable) {
      earlier_ = kEarlier;
      updated_ = UpdatedFile();
      WriteFile(GetParam().output, earlier_);
      return GiveEarlierFileAttributes();
    }
    // The output is the old file itself. Lines after its 238th are never
    // read: three filler records there make the earlier file longer than
    // the new one, so that a write over it that is not cut to length leaves
    // a tail.
    earlier_ = ReadFile("KEPC.DAT") + FillerRecords(3);
    WriteFile("KEPC.DAT", earlier_);
    updated_ = UpdatedFile();
    ASSERT_GT(earlier_.size(), updated_.size());
    ::mkdir(GetParam().directory, 0755);
    WriteFile(GetParam().output, earlier_);
    GiveEarlierFileAttributes();
    if (std::system(("chattr +i " + Quoted(GetParam().directory) + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "no immutable directories here";
    }
    immutable_ = true;
  }
  void TearDown() override {
    if (immutable_) std::system(("chattr -i " + Quoted(GetParam().directory)).c_str());
  }

  // An ACL and a user attribute on the earlier file, which every end must
  // keep: the file kept, written over in place or replaced by a new one.
  void GiveEarlierFileAttributes() {
    std::string output = Quoted(GetParam().output);
    if (std::system(("setfacl -m u:1000:rw " + output + " 2>/dev/null").c_str()) != 0 ||
        ::setxattr(GetParam().output, "user.station", "G4ABC", 5, 0) != 0) {
      GTEST_SKIP() << "no ACLs or user attributes on this file system";
    }
    acl_ = Attribute(kAclName);
  }
  static constexpr const char* kAclName = "system.posix_acl_access";
  std::string Attribute(const char* name) const {
    char value[256];
    ssize_t size = ::getxattr(GetParam().output, name, value, sizeof value);
    return size < 0 ? std::string() : std::string(value, static_cast<std::size_t>(size));
  }

  // Puts the earlier bytes and attributes back under the output name (a
  // file in an immutable directory can still be written).
  void RestoreEarlierFile() {
    WriteFile(GetParam().output, earlier_);
    ::setxattr(GetParam().output, kAclName, acl_.data(), acl_.size(), 0);
    ::setxattr(GetParam().output, "user.station", "G4ABC", 5, 0);
  }

  RunResult Run(const std::string& strace_options) {
    RestoreEarlierFile();
    RunResult result;
    result.status = RunWithinLimit(dir_.path(), kRunLimit, result.stuck_in, [&] {
      return RunTraced(GetParam().arguments, kUpdateKeys, strace_options);
    });
    result.errors = ReadFile("errors.txt");
    result.screen = ReadFile("screen.txt");
    result.output = ReadFile(GetParam().output);
    result.attributes_kept = Attribute(kAclName) == acl_ && Attribute("user.station") == "G4ABC";
    result.temporaries = TemporaryFiles(dir_.path() + "/" + GetParam().directory, ".KEPC.");
    return result;
  }

  // What the bytes are, for a failure message.
  std::string Describe(const std::string& bytes) const {
    if (bytes == updated_) return "the new file";
    if (bytes == earlier_) return "the earlier file";
    if (bytes.empty()) return "empty";
    std::string what = std::to_string(bytes.size()) + " bytes, neither file";
    if (updated_.starts_with(bytes)) what += " (the new file's first ones)";
    if (bytes.starts_with(updated_)) what += " (the new file and more)";
    return what;
  }

  // What is wrong with the way the run ended, or "" when nothing is. A run
  // ends with status 0 and the new file, or with a nonzero status, its
  // report and the earlier file. The report of standard output comes once
  // the new file stands in place. Without a report the run may end only as
  // a break at the end of the keys (after a file that did not open was
  // asked for again), or in the C library's start-up. A failed sync of a
  // file's bytes ends the run: they may not be on the disk.
  std::string FaultInEnd(const RunResult& result, const Injection& injection) const {
    if (!result.stuck_in.empty()) {
      return "still waited in " + result.stuck_in + " after " + std::to_string(kRunLimit.count()) +
             " ms";
    }
    if (!result.temporaries.empty()) return "left " + result.temporaries.front();
    if (!result.attributes_kept) return "lost the ACL or the user attribute";
    std::string output = Describe(result.output);
    if (result.status == 0 && injection.syncs_file) return "passed over the failed sync";
    if (result.status == 0) {
      return result.output == updated_ ? "" : "ended with status 0, the output " + output;
    }
    bool reported = result.errors.starts_with("Runtime error ");
    if (reported && std::atoi(result.errors.c_str() + 14) != result.status) {
      return "reported another error number than its status";
    }
    if (reported && result.errors.find(" at write standard output") != std::string::npos) {
      return result.output == updated_ ? "" : "reported standard output, the output " + output;
    }
    bool break_at_end_of_keys =
        result.status == 255 && result.screen.find("^C") != std::string::npos;
    if (!reported && !break_at_end_of_keys && !injection.in_start_up) {
      return "ended without a report";
    }
    return result.output == earlier_ ? "" : "failed, the output " + output;
  }

  std::string earlier_;
  std::string updated_;
  std::string acl_;
  bool immutable_ = false;
};

INSTANTIATE_TEST_SUITE_P(SyscallFaults, SyscallFaultSweepTest,
                         ::testing::Values(kReplaced, kInPlace),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SyscallFaultSweepTest, EachFailedCallEndsWithTheNewFileOrTheEarlierOne) {
  RunResult clean = Run("-o calls.trace");
  ASSERT_EQ(clean.status, 0) << clean.errors;
  ASSERT_TRUE(clean.output == updated_) << "the clean run's output: " << Describe(clean.output);
  std::vector<Injection> injections = InjectionsOf(CallsOf(ReadFile("calls.trace")));
  ASSERT_FALSE(injections.empty()) << ReadFile("calls.trace");

  std::vector<std::string> failures;
  for (const Injection& injection : injections) {
    const Call& call = injection.call;
    RunResult result = Run(FailOptions(call, "EIO"));
    std::string fault = FaultInEnd(result, injection);
    if (fault.empty()) continue;
    std::string errors = result.errors.substr(0, result.errors.find('\n'));
    std::string made = call.line.substr(0, call.line.rfind(" = "));
    made.erase(made.find_last_not_of(' ') + 1);
    failures.push_back(call.name + " #" + std::to_string(call.occurrence) + " (" + made +
                       "): status " + std::to_string(result.status) + ", stderr \"" + errors +
                       "\": " + fault);
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << injections.size()
                                << " failed calls ended wrongly:\n"
                                << Joined(failures);
}

// The new file's bytes are on the disk before a name leads to them, and the
// rename that puts it under the output name is made durable after it.
TEST_F(SyscallFaultTest, TheNewFileIsSyncedBeforeItIsNamedAndItsDirectoryAfterTheRename) {
  WriteFile("KEPC.NEW", kEarlier);
  ASSERT_EQ(RunTraced(kUpdateArguments, kUpdateKeys,
                      "-o durable.trace -y -e trace=openat,write,fsync,fdatasync,linkat,rename,"
                      "renameat,renameat2"),
            0)
      << ReadFile("errors.txt");
  std::string trace = ReadFile("durable.trace");
  std::vector<Call> calls = CallsOf(trace);
  auto find = [&](std::size_t from, auto condition) -> std::optional<std::size_t> {
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (condition(calls[i])) return i;
    }
    return std::nullopt;
  };
  auto is_sync = [](const Call& call) { return call.name == "fsync" || call.name == "fdatasync"; };

  std::optional<std::size_t> open = find(0, [](const Call& call) {
    return call.name == "openat" && call.line.find("O_TMPFILE") != std::string::npos;
  });
  ASSERT_TRUE(open) << trace;
  // With -y the descriptor is shown with its file: "4</dir/#1234>".
  std::string result = calls[*open].line.substr(calls[*open].line.rfind(" = ") + 3);
  std::string file = result.substr(0, result.find('>') + 1);
  ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(file[0]))) << calls[*open].line;
  std::string fd = file.substr(0, file.find('<'));
  auto on_file = [&](const Call& call) { return call.line.starts_with(call.name + "(" + file); };

  std::optional<std::size_t> last_write;
  for (std::size_t i = *open; i < calls.size(); ++i) {
    if (calls[i].name == "write" && on_file(calls[i])) last_write = i;
  }
  std::optional<std::size_t> file_sync =
      find(*open, [&](const Call& call) { return is_sync(call) && on_file(call); });
  std::optional<std::size_t> link = find(*open, [&](const Call& call) {
    return call.name == "linkat" &&
           (on_file(call) || call.line.find("\"/proc/self/fd/" + fd + "\"") != std::string::npos);
  });
  std::optional<std::size_t> rename = find(*open, [](const Call& call) {
    return call.name.starts_with("rename") && call.line.find("\"KEPC.NEW\"") != std::string::npos;
  });
  std::string directory = "<" + std::filesystem::canonical(dir_.path()).string() + ">)";
  std::optional<std::size_t> directory_sync =
      find(rename.value_or(calls.size()), [&](const Call& call) {
        return is_sync(call) && call.line.find(directory) != std::string::npos;
      });
  ASSERT_TRUE(last_write && file_sync && link && rename && directory_sync) << trace;
  EXPECT_LT(*last_write, *file_sync) << trace;
  EXPECT_LT(*file_sync, *link) << trace;
  EXPECT_LT(*link, *rename) << trace;
  EXPECT_LT(*rename, *directory_sync) << trace;
}

TEST_F(SyscallFaultTest, WithoutUnnamedFilesEveryEndLeavesNoTemporaryName) {
  std::string updated = UpdatedFile();
  int open = UnnamedFileOpen();
  ASSERT_GT(open, 0);
  struct End {
    const char* what;
    const char* keys;
    bool bad_epoch;  // the first set's epoch ends in a letter
    int status;
    bool writes;  // the run puts the new file in place
  };
  const std::vector<End> ends = {
      {"Q at the mode question", "\rq", false, 0, false},
      {"bad data", kUpdateKeys, true, 65, false},
      {"the end of the keys", "\ru", false, 255, false},
      {"a whole update", kUpdateKeys, false, 0, true},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.what);
    CopyExampleFiles();
    if (end.bad_epoch) ReplaceInFile("nasa.txt", "20300.90363487", "20300.9036348x");
    WriteFile("KEPC.NEW", kEarlier);
    EXPECT_EQ(RunTraced(kUpdateArguments, end.keys, NoUnnamedFiles(open)), end.status)
        << ReadFile("errors.txt");
    EXPECT_TRUE(MadeNamedTemporary()) << ReadFile("fallback.trace");
    EXPECT_EQ(ReadFile("KEPC.NEW"), end.writes ? updated : std::string(kEarlier));
    EXPECT_EQ(TemporaryFiles(dir_.path(), ".KEPC."), std::vector<std::string>{});
  }
}

TEST_F(SyscallFaultTest, WithoutUnnamedFilesSigtermAtAQuestionLeavesNoTemporaryName) {
  int open = UnnamedFileOpen();
  ASSERT_GT(open, 0);
  WriteFile("KEPC.NEW", kEarlier);
  ASSERT_EQ(::mkfifo("keys.fifo", 0600), 0);
  // The keys come through the FIFO, so the program waits for each one.
  std::string command = "setsid -w " + Strace(NoUnnamedFiles(open)) + " " + Quoted(kBinary) + " " +
                        kUpdateArguments + " < keys.fifo > screen.txt 2> errors.txt";
  ASSERT_EQ(std::system(("(cd " + Quoted(dir_.path()) + " && " + command +
                         "; echo $? > status.tmp; mv status.tmp status) > /dev/null 2>&1 &")
                            .c_str()),
            0);
  int keys = -1;
  ASSERT_TRUE(WaitUntil([&] { return (keys = ::open("keys.fifo", O_WRONLY | O_NONBLOCK)) >= 0; },
                        seconds(10)));
  ASSERT_EQ(::write(keys, "\r", 1), 1);
  int pid = 0;
  // At the mode question it has read the key, the QTH file and the old file.
  bool waits = WaitUntil(
      [&] {
        if (pid == 0) pid = ProgramPidIn(dir_.path());
        return pid > 0 && BytesRead(pid) > 1 && WaitChannel(pid).find("pipe") != std::string::npos;
      },
      seconds(10));
  EXPECT_TRUE(waits) << pid << " " << (pid ? WaitChannel(pid) : "");
  EXPECT_FALSE(TemporaryFiles(dir_.path()).empty());  // the named temporary file stands meanwhile
  if (waits) ::kill(pid, SIGTERM);
  bool ended = WaitUntil([] { return ReadFile("status").ends_with("\n"); }, seconds(10));
  ::close(keys);  // a program that outlived the signal reads the end of its keys
  KillProgramIfRunning(pid);
  ASSERT_TRUE(ended || WaitUntil([] { return ReadFile("status").ends_with("\n"); }, seconds(10)));
  EXPECT_EQ(std::stoi(ReadFile("status")), 128 + SIGTERM) << ReadFile("errors.txt");
  EXPECT_TRUE(MadeNamedTemporary()) << ReadFile("fallback.trace");
  EXPECT_EQ(ReadFile("KEPC.NEW"), kEarlier);
  EXPECT_EQ(TemporaryFiles(dir_.path(), ".KEPC."), std::vector<std::string>{});
}

// A file that its user may write but not read, written over in place: its
// earlier bytes cannot be written back after a failure past the first byte
// (a failed cut, a file-size limit in the middle of the writes), and the
// report's second line says so rather than pass it for kept.
TEST_F(SyscallFaultTest, AWriteOnlyFileThatFailsInPlaceIsReportedAsNotRestored) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  ::chmod(dir_.path().c_str(), 0755);
  struct Case {
    const char* what;
    std::string wrapper;  // before the user change
    int status;
    const char* report;
  };
  const Case cases[] = {
      {"a failed cut",
       Strace("-o /dev/null -P OUT.DAT -e trace=ftruncate -e inject=ftruncate:error=EIO"), EIO,
       "Runtime error 005 at write OUT.DAT: Input/output error.\n"},
      // Two blocks of 1 KiB: the new bytes stop in the middle of the file.
      {"a size limit", "sh -c 'ulimit -f 2; exec \"$0\" \"$@\"'", EFBIG,
       "Runtime error 027 at write OUT.DAT: File too large.\n"},
  };
  for (const Case& fault : cases) {
    SCOPED_TRACE(fault.what);
    std::remove("second.name");
    WriteFile("OUT.DAT", std::string(4000, 'E'));
    ASSERT_EQ(::link("OUT.DAT", "second.name"), 0);
    ASSERT_EQ(::chown("OUT.DAT", 65534, 65534), 0);
    ASSERT_EQ(::chmod("OUT.DAT", 0200), 0);
    int status = RunWithoutTerminal(dir_.path(), "-u nasa.txt OUT.DAT KEPC.DAT", "",
                                    fault.wrapper + " " + kAsNobody);
    EXPECT_EQ(status, fault.status);
    // After strace's own notice of the path it watches.
    EXPECT_TRUE(ReadFile("errors.txt")
                    .ends_with(std::string(fault.report) +
                               "Runtime error 013 at restore OUT.DAT: Permission denied.\n"))
        << ReadFile("errors.txt");
  }
}

// The unnamed file is linked to its temporary name by its descriptor, and
// where that form is refused (a kernel that asks a privilege for it, a
// sandbox) through /proc: when that fails too, the report gives the
// fallback's own error, not the first one's, and nothing is left behind.
TEST_F(SyscallFaultTest, TheLinkFallbacksOwnErrorIsReported) {
  WriteFile("KEPC.NEW", kEarlier);
  const std::string refuse = Quoted(SOLVARRA_REFUSE_LINKS) + " " + std::to_string(ENOENT);
  EXPECT_EQ(RunWithoutTerminal(dir_.path(), kUpdateArguments, kUpdateKeys,
                               refuse + " " + std::to_string(ENOSPC)),
            101);
  EXPECT_EQ(ReadFile("errors.txt"),
            "Runtime error 101 at link KEPC.NEW: No space left on device.\n");
  EXPECT_EQ(ReadFile("KEPC.NEW"), kEarlier);
  EXPECT_EQ(TemporaryFiles(dir_.path(), ".KEPC."), std::vector<std::string>{});
  // The fallback alone links the file, and the update goes through.
  EXPECT_EQ(RunWithoutTerminal(dir_.path(), kUpdateArguments, kUpdateKeys, refuse + " 0"), 0)
      << ReadFile("errors.txt");
  EXPECT_EQ(SplitCrLf(ReadFile("KEPC.NEW")).size(), 15u * 17u);
}

#ifdef SYS_rename
// A signal that would end the process, sent while strace holds one call of
// the commit at its return: before the new file stands the run ends by the
// signal with the earlier file and no temporary name; once it stands, the
// run ends 0 with its closing message and the new file, also after a write
// over a longer file in place.
TEST_F(SyscallFaultTest, ASignalDuringTheCommitEndsWithTheOneFileOrTheOtherWhole) {
  struct Case {
    const char* what;
    const char* call;
    long number;
    bool in_place;     // the output has a second name, so it is written over in place
    bool file_stands;  // the new file stands once the call returns
  };
  const Case cases[] = {
      {"the temporary name's link", "linkat", SYS_linkat, false, false},
      {"the rename over the output", "rename", SYS_rename, false, true},
      {"the write over the file", "write", SYS_write, true, true},
      {"the sync of the file written over", "fsync", SYS_fsync, true, true},
  };
  // The earlier file is longer than the new one; lines past its 238th are
  // never read.
  std::string earlier = ReadFile("KEPC.DAT") + FillerRecords(3);
  WriteFile("KEPC.DAT", earlier);
  std::string updated = UpdatedFile();
  ASSERT_GT(earlier.size(), updated.size());
  for (const Case& c : cases) {
    for (int signal : {SIGQUIT, SIGUSR1, SIGALRM}) {
      SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(signal));
      std::string output = c.in_place ? "KEPC.DAT" : "KEPC.NEW";
      WriteFile("KEPC.DAT", earlier);
      WriteFile("KEPC.NEW", earlier);
      ::unlink("second.name");
      for (const std::string& name : TemporaryFiles(dir_.path(), ".KEPC.")) ::unlink(name.c_str());
      if (c.in_place) {
        ASSERT_EQ(::link("KEPC.DAT", "second.name"), 0);
      }
      ::unlink("status");
      // A write or sync of the file written over, not of a sanitizer's
      // runtime: only calls on the output (-P).
      std::string only_output = c.in_place ? " -P " + output : "";
      std::string trace = "-o /dev/null" + only_output + " -e trace=" + c.call +
                          " -e inject=" + c.call + ":delay_exit=400000:when=1";
      StartInBackground(dir_.path(), "setsid -w " + Strace(trace) + " " + Quoted(kBinary) +
                                         " -u nasa.txt " + output +
                                         " KEPC.DAT < /dev/null > screen.txt 2> errors.txt");
      // Held by strace (a tracing stop) in that call: on the output itself,
      // not in a sanitizer runtime's write that stops there for a moment.
      int pid = 0;
      bool held = WaitUntil(
          [&] {
            if (pid == 0) pid = ProgramPidIn(dir_.path());
            return pid > 0 && ProcessState(pid) == 't' && CurrentCall(pid) == c.number &&
                   (!c.in_place || FileOfCurrentCall(pid).ends_with("/" + output));
          },
          seconds(20));
      ASSERT_TRUE(held) << (pid ? WaitChannel(pid) : "no program");
      ::kill(pid, signal);
      int status = BackgroundStatus();
      KillProgramIfRunning(pid);
      EXPECT_EQ(TemporaryFiles(dir_.path(), ".KEPC."), std::vector<std::string>{});
      if (c.file_stands) {
        EXPECT_EQ(status, 0) << ReadFile("errors.txt");
        EXPECT_EQ(ReadFile(output), updated);
        EXPECT_NE(ReadFile("screen.txt").find("have been updated from nasa.txt"),
                  std::string::npos);
      } else {
        EXPECT_EQ(status, 128 + signal) << ReadFile("errors.txt");
        EXPECT_EQ(ReadFile(output), earlier);
      }
    }
  }
}
#endif

// A rename the system refuses while the file itself may be written (a
// security module's rule, a sticky directory, a single-file bind mount) puts
// the new bytes into the same file, written over in place.
TEST_F(SyscallFaultTest, ARefusedRenameIsWrittenInPlace) {
  std::string updated = UpdatedFile();
  for (const char* error : {"EPERM", "EACCES", "EBUSY"}) {
    SCOPED_TRACE(error);
    WriteFile("KEPC.NEW", kEarlier);
    struct stat before {};
    ASSERT_EQ(::stat("KEPC.NEW", &before), 0);
    EXPECT_EQ(
        RunTraced(kUpdateArguments, kUpdateKeys,
                  std::string("-o /dev/null -e trace=rename -e inject=rename:error=") + error),
        0)
        << ReadFile("errors.txt");
    struct stat after {};
    ASSERT_EQ(::stat("KEPC.NEW", &after), 0);
    EXPECT_EQ(ReadFile("KEPC.NEW"), updated);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(TemporaryFiles(dir_.path(), ".KEPC."), std::vector<std::string>{});
  }
}

// A file made where none stood gets what a shell's `>` gives it: 0666
// without the umask's bits, made unnamed or under a temporary name.
TEST_F(SyscallFaultTest, ANewFilesPermissionsAreThoseTheUmaskLeaves) {
  int open = UnnamedFileOpen();
  ASSERT_GT(open, 0);
  for (mode_t umask : {mode_t{002}, mode_t{077}}) {
    for (bool unnamed : {true, false}) {
      SCOPED_TRACE(std::to_string(umask) + (unnamed ? " unnamed" : " named temporary"));
      ::unlink("KEPC.NEW");
      mode_t previous = ::umask(umask);
      int status =
          RunTraced(kUpdateArguments, kUpdateKeys, unnamed ? "-o /dev/null" : NoUnnamedFiles(open));
      ::umask(previous);
      EXPECT_EQ(status, 0) << ReadFile("errors.txt");
      if (!unnamed) {
        EXPECT_TRUE(MadeNamedTemporary()) << ReadFile("fallback.trace");
      }
      struct stat made {};
      ASSERT_EQ(::stat("KEPC.NEW", &made), 0);
      EXPECT_EQ(made.st_mode & 07777, 0666 & ~umask) << std::oct << made.st_mode;
    }
  }
}

// The attributes of the file replaced are read again when a value grew
// past the buffer (ERANGE), and a new file that cannot be given one is no
// replacement: the file is written over in place and keeps it.
TEST_F(SyscallFaultTest, AnAttributeThatCannotBeCopiedKeepsTheFileItWasOn) {
  std::string updated = UpdatedFile();
  struct Case {
    const char* fault;
    bool replaced;  // by a new file, rather than written over in place
  };
  for (const Case& c :
       {Case{"getxattr:error=ERANGE:when=1", true}, Case{"fsetxattr:error=EIO:when=1", false}}) {
    SCOPED_TRACE(c.fault);
    WriteFile("KEPC.NEW", kEarlier);
    if (::setxattr("KEPC.NEW", "user.station", "G4ABC", 5, 0) != 0) {
      GTEST_SKIP() << "no user attributes on this file system";
    }
    struct stat before {};
    ASSERT_EQ(::stat("KEPC.NEW", &before), 0);
    std::string call = std::string(c.fault).substr(0, std::string(c.fault).find(':'));
    EXPECT_EQ(RunTraced(kUpdateArguments, kUpdateKeys,
                        "-o /dev/null -e trace=" + call + " -e inject=" + c.fault),
              0)
        << ReadFile("errors.txt");
    struct stat after {};
    ASSERT_EQ(::stat("KEPC.NEW", &after), 0);
    EXPECT_EQ(ReadFile("KEPC.NEW"), updated);
    EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
    char value[16] = {};
    EXPECT_EQ(::getxattr("KEPC.NEW", "user.station", value, sizeof value), 5);
    EXPECT_STREQ(value, "G4ABC");
  }
}

}  // namespace
}  // namespace solvarra::testing
