// The real binary run without a terminal, and what the tests see of its
// process from outside: its state, where it waits, the temporary files it
// leaves.
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/session.h"
#include "support/tmux_session.h"

namespace solvarra::testing {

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

}  // namespace solvarra::testing
