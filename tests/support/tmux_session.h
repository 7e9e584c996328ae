// The real program in a real terminal: a tmux server of its own with one
// 80x26 window, keys sent to it and the screen read back. The program draws
// its 80x25 screen on rows 1-25; row 26 is where it leaves the cursor at the
// end.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/disk_session.h"

namespace solvarra::testing {

// Output of a shell command.
inline std::string CommandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The program under test: the one this build made, or the one that
// SOLVARRA_TEST_BINARY names, to run the same tests against another build.
inline const std::string kBinary = [] {
  const char* chosen = std::getenv("SOLVARRA_TEST_BINARY");
  return std::string(chosen && *chosen ? chosen : SOLVARRA_BINARY);
}();
inline const std::string kExamples = SOLVARRA_EXAMPLES;

// The text in bytes sent to a terminal: escape sequences left out, except
// that a move of the cursor forward by N columns (which a frame uses to pass
// over cells that stay as they are) counts as N blanks.
inline std::string TerminalText(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      text += bytes[i];
      continue;
    }
    if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
      if (end < bytes.size() && bytes[end] == 'C') {
        std::string count = bytes.substr(i + 2, end - i - 2);
        text.append(count.empty() ? 1 : std::stoul(count), ' ');
      }
      i = end;
    } else {
      ++i;  // a two-byte sequence
    }
  }
  return text;
}

// Waits until `condition` holds; false after the time-out.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Copies the demo files into the working directory.
inline void CopyExampleFiles() {
  for (const char* name : {"KEPC.DAT", "qthc.dat", "nasa.txt", "amsat.txt"}) {
    WriteFile(name, ReadFile(kExamples + std::string("/") + name));
  }
}

class TmuxSession {
 public:
  // Starts `command` in directory `dir`. When it ends, its exit status goes
  // to the file "status" and whether the terminal's mode came back as it was
  // to "tty"; the window stays open with the program's last screen.
  //
  // The server listens on a socket inside `dir`, so that it leaves nothing
  // behind in tmux's shared socket directory. A socket path is limited to
  // about 107 bytes: `dir` must be short, as TempDir's are.
  TmuxSession(const std::string& dir, const std::string& command) : dir_(dir) {
    static int sessions = 0;
    socket_ = dir_ + "/tmux-" + std::to_string(++sessions) + ".sock";
    WriteFile(dir_ + "/.tmux.conf", "set -g status off\nset -g default-terminal screen\n");
    std::string script = "cd " + Quoted(dir_) + " && before=$(stty -g) && { " + command +
                         "\n}; status=$?; [ \"$(stty -g)\" = \"$before\" ] && echo restored > tty; "
                         "echo $status > status.tmp; mv status.tmp status; exec sleep 600";
    Tmux("-f " + Quoted(dir_ + "/.tmux.conf") + " new-session -d -x 80 -y " +
         std::to_string(kWindowRows) + " " + Quoted(script));
  }
  ~TmuxSession() {
    Tmux("kill-server");
    std::remove(socket_.c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Rows of the window: the program's 25 and the one below them.
  static constexpr int kWindowRows = 26;

  // Types the text literally.
  void Type(const std::string& text) { Tmux("send-keys -l " + Quoted(text)); }
  // Presses a named key: Enter, C-c, Up, F1 ...
  void Press(const std::string& key) { Tmux("send-keys " + Quoted(key)); }
  void Resize(int columns, int rows) {
    Tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  // The program's 25 rows of the window as text, trailing blanks removed.
  std::vector<std::string> Screen() {
    std::vector<std::string> rows = WindowRows();
    rows.resize(25);
    return rows;
  }
  // Row `row` (1-based, up to 26) as text, trailing blanks removed.
  std::string Row(int row) { return WindowRows()[row - 1]; }
  std::string ScreenText() {
    std::string text;
    for (const std::string& row : Screen()) text += row + "\n";
    return text;
  }
  // All rows of the window, the one below the program's screen included.
  std::string WindowText() {
    std::string text;
    for (const std::string& row : WindowRows()) text += row + "\n";
    return text;
  }
  // The row of the window with its colours as escape sequences.
  std::string RowWithColours(int row) {
    std::string rows =
        Tmux("capture-pane -p -e -S " + std::to_string(row - 1) + " -E " + std::to_string(row - 1));
    return rows;
  }
  // The cursor's 1-based column and row.
  std::pair<int, int> Cursor() {
    std::string where = Tmux("display-message -p '#{cursor_x} #{cursor_y}'");
    int x = 0, y = 0;
    std::sscanf(where.c_str(), "%d %d", &x, &y);
    return {x + 1, y + 1};
  }

  // Waits until the window shows `text`; false after the time-out.
  bool WaitForText(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20)) {
    return WaitUntil([&] { return WindowText().find(text) != std::string::npos; }, limit);
  }
  // Waits for the program to end and gives its exit status.
  std::optional<int> WaitForExit(std::chrono::seconds limit = std::chrono::seconds(20)) {
    if (!WaitUntil([&] { return FileExists(dir_ + "/status"); }, limit)) return std::nullopt;
    return std::stoi(ReadFile(dir_ + "/status"));
  }
  // From now on, every byte the window receives is appended to `file`.
  void LogOutput(const std::string& file) {
    Tmux("pipe-pane -o " + Quoted("cat >> " + Quoted(file)));
  }
  bool TerminalRestored() const { return FileExists(dir_ + "/tty"); }
  // The title the window's program last set (OSC 2).
  std::string PaneTitle() {
    std::string title = Tmux("display-message -p '#{pane_title}'");
    return title.substr(0, title.find('\n'));
  }
  // The terminal device of the window, e.g. /dev/pts/3.
  std::string PaneTty() {
    std::string tty = Tmux("display-message -p '#{pane_tty}'");
    return tty.substr(0, tty.find('\n'));
  }
  // The process id of the program, while it runs as the shell's child (other
  // children of the shell, such as a writer started beside it, are passed over).
  int ProgramPid() {
    std::string pane = Tmux("display-message -p '#{pane_pid}'");
    std::string name = kBinary.substr(kBinary.find_last_of('/') + 1).substr(0, 15);
    std::string child = CommandOutput("pgrep -P " + std::to_string(std::stoi(pane)) + " -x " +
                                      Quoted(name) + " | head -1");
    return child.empty() ? 0 : std::stoi(child);
  }

 private:
  std::string Tmux(const std::string& arguments) {
    return CommandOutput("tmux -S " + Quoted(socket_) + " " + arguments + " 2>/dev/null");
  }
  // Every row of the window as text, trailing blanks removed.
  std::vector<std::string> WindowRows() {
    std::vector<std::string> rows;
    std::string text = Tmux("capture-pane -p"), row;
    for (char c : text) {
      if (c != '\n') {
        row += c;
        continue;
      }
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
      row.clear();
    }
    rows.resize(kWindowRows);
    return rows;
  }

  std::string dir_;
  std::string socket_;
};

}  // namespace solvarra::testing
