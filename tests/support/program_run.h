// The real binary run without a terminal, and what the tests see of its
// process from outside: its state, where it waits, the temporary files it
// leaves.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/disk_session.h"
#include "support/tmux_session.h"

namespace solvarra::testing {

// Whether the program runs with a sanitizer's runtime (the tests are built
// as it is): the runtime makes system calls of its own in the program's
// process, dies in its own way when they fail, and reserves more address
// space than a memory limit leaves.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerRuntime = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerRuntime = true;
#else
inline constexpr bool kSanitizerRuntime = false;
#endif
#else
inline constexpr bool kSanitizerRuntime = false;
#endif

// Runs the program in `dir` without a controlling terminal, the keys on
// standard input. Gives the exit status; standard output (the final screen)
// goes where `output` sends it, standard error to errors.txt. `as_user` goes
// in front of the program, e.g. a setpriv command.
inline int RunWithoutTerminal(const std::string& dir, const std::string& arguments,
                              const std::string& keys, const std::string& as_user = "",
                              const std::string& output = "> screen.txt") {
  WriteFile(dir + "/keys.txt", keys);
  std::string command = "cd " + Quoted(dir) + " && setsid -w " + as_user + " " + Quoted(kBinary) +
                        " " + arguments + " < keys.txt " + output + " 2> errors.txt; echo $?";
  return std::stoi(CommandOutput(command));
}

// Standard error without the line on the age of the new file's elements:
// the example's sets are years old by the system's clock, which the real
// binary runs by, and the days that line counts grow.
inline std::string WithoutAgeWarning(const std::string& errors) {
  std::istringstream lines(errors);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("solvarra: warning: ") && line.find(" days old: ") != std::string::npos)
      continue;
    kept += line + "\n";
  }
  return kept;
}

// The setpriv command that runs the program as the unprivileged user nobody.
inline const std::string kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

// Names in the directory that start with the temporary file's prefix.
inline std::vector<std::string> TemporaryFiles(const std::string& dir,
                                               const std::string& prefix = ".KEPC.NEW.") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

// The state letter of /proc/PID/stat (R, S, T, Z ...), or 0 when there is no
// such process.
inline char ProcessState(int pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ? 0 : stat[name_end + 2];
}

// Whether the process has ended (a zombie not yet reaped counts as ended).
inline bool ProcessEnded(int pid) {
  char state = ProcessState(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

// The kernel function the process sleeps in, e.g. "anon_pipe_read".
inline std::string WaitChannel(int pid) {
  return ReadFile("/proc/" + std::to_string(pid) + "/wchan");
}

// Bytes the process has read with read() and its kin.
inline long long BytesRead(int pid) {
  std::string io = ReadFile("/proc/" + std::to_string(pid) + "/io");
  std::size_t at = io.find("rchar: ");
  return at == std::string::npos ? 0 : std::stoll(io.substr(at + 7));
}

// Kills a program that a test left running, e.g. one that ignored the signal
// under test. Only a process still running the program is killed.
inline void KillProgramIfRunning(int pid) {
  if (pid <= 0 || ProcessEnded(pid)) return;
  std::string name = ReadFile("/proc/" + std::to_string(pid) + "/comm");
  if (name.starts_with("solvarra")) ::kill(pid, SIGKILL);
}

// The id of the process that runs the program in `dir`, or 0.
inline int ProgramPidIn(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path binary = fs::canonical(kBinary, error);
  fs::path where = fs::canonical(dir, error);
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (fs::read_symlink(entry.path() / "exe", error) == binary && !error &&
        fs::read_symlink(entry.path() / "cwd", error) == where && !error) {
      return std::stoi(name);
    }
  }
  return 0;
}

// The number of the system call the process is in, as /proc/PID/syscall
// shows it also while a tracer holds the call; -1 when it is in none.
inline long CurrentCall(int pid) {
  std::string call = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
  if (call.empty() || !std::isdigit(static_cast<unsigned char>(call[0]))) return -1;
  return std::atol(call.c_str());
}

// The file that the descriptor in the first argument of the process's
// current system call leads to (a write's or a sync's), or "" when there is
// none. A traced process stops at every call for a moment, also at calls that
// strace lets pass; this tells the call on the output from another.
inline std::string FileOfCurrentCall(int pid) {
  std::istringstream call(ReadFile("/proc/" + std::to_string(pid) + "/syscall"));
  long number = -1;
  std::string descriptor;
  if (!(call >> number >> descriptor) || !descriptor.starts_with("0x")) return "";
  long fd = std::strtol(descriptor.c_str() + 2, nullptr, 16);
  char target[4096];
  std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

// Starts `command` in `dir` in the background; its exit status goes to the
// file "status" once it ends.
inline void StartInBackground(const std::string& dir, const std::string& command) {
  ASSERT_EQ(std::system(("(cd " + Quoted(dir) + " && " + command +
                         "; echo $? > status.tmp; mv status.tmp status) > /dev/null 2>&1 &")
                            .c_str()),
            0);
}

// The status the background command ended with, or -1 when it did not end.
inline int BackgroundStatus() {
  if (!WaitUntil([] { return ReadFile("status").ends_with("\n"); }, std::chrono::seconds(20)))
    return -1;
  return std::stoi(ReadFile("status"));
}

// A pseudo-terminal that no process has as its controlling one, for the
// tests of a terminal named as a file.
class FreeTerminal {
 public:
  FreeTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      name_ = ::ptsname(master_);
    }
  }
  ~FreeTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  FreeTerminal(const FreeTerminal&) = delete;
  FreeTerminal& operator=(const FreeTerminal&) = delete;
  // The terminal's name, empty when none could be made.
  const std::string& name() const { return name_; }

 private:
  int master_;
  std::string name_;
};

}  // namespace solvarra::testing
