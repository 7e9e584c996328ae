// The Windows program under Wine in a real terminal, beside the POSIX
// program in the same: each run in a fresh directory with the demo files,
// in an 80x26 tmux window, and what a user would see and keep afterwards
// (the final screen with its colours, the cursor, the exit status and every
// file's bytes), so that the two programs' runs can be compared whole.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/disk_session.h"
#include "support/tmux_session.h"

namespace solvarra::testing {

inline const std::string kWindowsBinary = SOLVARRA_WINDOWS_BINARY;
inline const std::string kWineRun = SOLVARRA_WINE_RUN;
inline const std::string kWinePrefix = SOLVARRA_WINE_PREFIX;

// Which program runs.
enum class Program { kPosix, kWindows };

// The shell command that runs `program` with `arguments`. Wine writes the
// console to the terminal in the locale's character set: UTF-8, as the
// POSIX program writes.
inline std::string ProgramCommand(Program program, const std::string& arguments) {
  if (program == Program::kPosix) return Quoted(kBinary) + " " + arguments;
  return "env LANG=C.UTF-8 " + Quoted(kWineRun) + " " + Quoted(kWinePrefix) + " " +
         Quoted(kWindowsBinary) + " " + arguments;
}

// One key press: text typed as it stands, or a key named as tmux names it
// (Enter, C-c, Escape), after `wait_for` shows in the window when it is
// given. Wine reads a burst of bytes as one key (Esc and a letter as
// Alt-letter), so keys go one at a time, a little apart.
struct Key {
  std::string text;
  bool named = false;
  std::string wait_for;
};
inline Key Typed(const std::string& text) { return {text, false, ""}; }
inline Key Named(const std::string& name) { return {name, true, ""}; }
inline Key After(const std::string& shown, Key key) {
  key.wait_for = shown;
  return key;
}

// A run: the arguments, a change to the demo files first, the keys.
struct Scenario {
  std::string name;
  std::string arguments;
  std::vector<Key> keys;
  void (*setup)(const std::string& dir) = nullptr;
};

// What a run left.
struct RunResult {
  std::vector<std::string> screen;  // the 26 rows with their colours, as CellColours gives them
  std::vector<std::string> text;    // the 26 rows' text
  std::pair<int, int> cursor;
  std::optional<int> status;
  std::map<std::string, std::string> files;  // every file's bytes by its name
  bool terminal_restored = false;
};

// A row captured with its colours, written out so that two captures of the
// same cells compare equal however tmux chose its escape codes: "{fg;bg}"
// before each cell whose colours differ from the cell before, with the
// terminal's default colours taken as the PC's light grey on black, which
// they are on a PC screen and in the panes here.
inline std::string CellColours(const std::string& captured) {
  constexpr int kDefaultForeground = 37;
  constexpr int kDefaultBackground = 40;
  int foreground = kDefaultForeground, background = kDefaultBackground;
  bool blink = false;
  std::string cells, shown_state;
  for (std::size_t i = 0; i < captured.size(); ++i) {
    if (captured[i] == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      std::size_t end = captured.find('m', i);
      std::string parameters = captured.substr(i + 2, end - i - 2);
      for (std::size_t at = 0; at <= parameters.size();) {
        std::size_t next = parameters.find(';', at);
        if (next == std::string::npos) next = parameters.size();
        int code = parameters.substr(at, next - at).empty()
                       ? 0
                       : std::stoi(parameters.substr(at, next - at));
        if (code == 0) {
          foreground = kDefaultForeground;
          background = kDefaultBackground;
          blink = false;
        } else if (code == 39) {
          foreground = kDefaultForeground;
        } else if (code == 49) {
          background = kDefaultBackground;
        } else if (code == 5 || code == 25) {
          blink = code == 5;
        } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
          foreground = code;
        } else if (code >= 40 && code <= 47) {
          background = code;
        }
        at = next + 1;
      }
      i = end;
      continue;
    }
    if (captured[i] == '\n') break;
    // A cell: one character, the continuation bytes of its UTF-8 after it.
    bool continuation = (static_cast<unsigned char>(captured[i]) & 0xC0) == 0x80;
    std::string state =
        "{" + std::to_string(foreground) + ";" + std::to_string(background) + (blink ? ";5}" : "}");
    if (!continuation && state != shown_state) {
      cells += state;
      shown_state = state;
    }
    cells += captured[i];
  }
  return cells;
}

inline constexpr auto kBetweenKeys = std::chrono::milliseconds(300);

// How long a run may take to show what a key waits for, to end, or to hand
// its last bytes to the window. Every Wine program of the step goes through
// one Wine server, whose requests a machine busy with other builds serves
// late: steps that take a second on a quiet machine have been seen to take
// over 20 s there. The limit only bounds a run that has really stopped; each
// wait ends as soon as what it waits for happens.
inline constexpr auto kWineStepLimit = std::chrono::seconds(180);

// The files in `dir` and below, but the tmux session's own.
inline std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string name = std::filesystem::relative(entry.path(), dir).string();
    if (name.starts_with("tmux-") || name == ".tmux.conf" || name == "status" || name == "tty") {
      continue;
    }
    files[name] = ReadFile(entry.path().string());
  }
  return files;
}

// The names of the files that differ between two runs' files, or that only
// one of them has.
inline std::vector<std::string> DifferentFiles(const std::map<std::string, std::string>& a,
                                               const std::map<std::string, std::string>& b) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : a) {
    auto other = b.find(name);
    if (other == b.end() || other->second != bytes) names.push_back(name);
  }
  for (const auto& [name, bytes] : b) {
    if (!a.contains(name)) names.push_back(name);
  }
  return names;
}

// Whether a console of Wine's (conhost.exe, which draws a Windows program's
// console on the terminal) still runs on the terminal `tty`: it outlives the
// program by a moment, while it writes the last of the screen.
inline bool ConsoleDrawsOn(const std::string& tty) {
  std::string processes = CommandOutput("ps -t " + Quoted(tty) + " -o stat=,args=");
  std::size_t at = 0;
  for (std::size_t end; (end = processes.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string process = processes.substr(at, end - at);
    bool ended = process.starts_with('Z');  // not yet reaped, writes nothing
    if (!ended && process.find("conhost") != std::string::npos) return true;
  }
  return false;
}

// What runs on the terminal `tty`, one process a line, for a failure's
// message: whether Wine's console is still there, or never came.
inline std::string ProcessesOn(const std::string& tty) {
  return CommandOutput("ps -t " + Quoted(tty) + " -o pid=,stat=,etime=,args=");
}

// Waits until the window has taken every byte of the run: once nothing of
// the run writes to its terminal any more, a title sent through the
// terminal after those bytes has come through only when they have. A wait
// that ends at its limit fails the test there, saying which one it was:
// the screen read after it would be one the run had not finished drawing.
inline void WaitForTheLastBytes(TmuxSession& session, std::chrono::seconds limit) {
  std::string tty = session.PaneTty();
  if (!WaitUntil([&] { return !ConsoleDrawsOn(tty); }, limit)) {
    ADD_FAILURE() << "Wine's console still draws on the window " << limit.count()
                  << " s after the run ended; on its terminal:\n"
                  << ProcessesOn(tty);
    return;
  }
  WriteFile(tty, "\x1b]2;solvarra-run-drawn\x1b\\");
  if (!WaitUntil([&] { return session.PaneTitle() == "solvarra-run-drawn"; }, limit)) {
    ADD_FAILURE() << "the window took no title in " << limit.count() << " s";
  }
}

// The command a window runs: the program, and for the Windows one a wait
// after it, up to `limit`, until Wine's console has left the terminal. The
// console gives the terminal's modes back when it ends, a moment after the
// program; the window's check of those modes comes after this command, so
// it must not come before the console has ended.
inline std::string WindowCommand(Program program, const std::string& arguments,
                                 std::chrono::seconds limit) {
  std::string command = ProgramCommand(program, arguments);
  if (program == Program::kPosix) return command;
  std::string steps = std::to_string(limit.count() * 20);  // of 50 ms
  // [c]onhost: the grep's own arguments, on the same terminal, do not match.
  return command + "; ended=$?; tty=$(tty); for step in $(seq " + steps +
         "); do ps -t \"$tty\" -o stat=,args= | grep -v '^Z' | grep -q '[c]onhost' || break; "
         "sleep 0.05; done; (exit $ended)";
}

// Types `scenario`'s keys into the window, each after what it waits for
// shows. When that does not show within `limit`, the test fails there with
// the window and what runs on its terminal, and no further key is typed:
// keys typed at a run that has not reached its prompt land wherever the
// terminal happens to be, and what the run then does tells nothing.
inline void TypeKeys(TmuxSession& session, const Scenario& scenario, std::chrono::seconds limit) {
  for (const Key& key : scenario.keys) {
    if (!key.wait_for.empty() && !session.WaitForText(key.wait_for, limit)) {
      ADD_FAILURE() << scenario.name << ": the window did not show \"" << key.wait_for
                    << "\" within " << limit.count() << " s; it shows:\n"
                    << session.WindowText() << "on its terminal:\n"
                    << ProcessesOn(session.PaneTty());
      return;
    }
    if (key.named) {
      session.Press(key.text);
    } else {
      session.Type(key.text);
    }
    std::this_thread::sleep_for(kBetweenKeys);
  }
}

// Runs `scenario` with `program` in a fresh directory (the working one while
// it lasts) and gives what it left. A run that has not ended `limit` after
// its last key gives no status.
inline RunResult RunInWindow(Program program, const Scenario& scenario,
                             std::chrono::seconds limit = kWineStepLimit) {
  TempDir dir;
  CopyExampleFiles();
  WriteFile("KEPC.NEW", ReadFile("KEPC.DAT"));  // an earlier output, kept or replaced
  if (scenario.setup) scenario.setup(dir.path());
  RunResult result;
  {
    // Standard error goes to a file of its own: the demo's elements are years
    // old by the clock, and the line that says so would scroll the screen.
    TmuxSession session(dir.path(),
                        WindowCommand(program, scenario.arguments + " 2> errors.txt", limit));
    TypeKeys(session, scenario, limit);
    result.status = session.WaitForExit(limit);
    if (result.status) WaitForTheLastBytes(session, limit);
    for (int row = 1; row <= TmuxSession::kWindowRows; ++row) {
      result.screen.push_back(CellColours(session.RowWithColours(row)));
      result.text.push_back(session.Row(row));
    }
    result.cursor = session.Cursor();
    result.terminal_restored = session.TerminalRestored();
  }
  result.files = FilesIn(dir.path());
  result.files.erase("errors.txt");
  return result;
}

// Runs the program without a terminal (setsid), the keys on standard input
// and the final screen on standard output, in a fresh directory with the
// demo files, changed by `setup` first when it is given.
struct StreamResult {
  std::string screen;
  std::string errors;  // standard error
  int status = -1;
  std::map<std::string, std::string> files;
};
inline StreamResult RunWithoutConsole(Program program, const std::string& arguments,
                                      const std::string& keys,
                                      void (*setup)(const std::string& dir) = nullptr) {
  TempDir dir;
  CopyExampleFiles();
  if (setup) setup(dir.path());
  WriteFile("keys.txt", keys);
  std::string command = "cd " + Quoted(dir.path()) + " && setsid -w " +
                        ProgramCommand(program, arguments) +
                        " < keys.txt > screen.txt 2> errors.txt; echo $?";
  StreamResult result;
  result.status = std::stoi(CommandOutput(command));
  result.screen = ReadFile("screen.txt");
  result.errors = ReadFile("errors.txt");
  result.files = FilesIn(dir.path());
  for (const char* own : {"screen.txt", "errors.txt", "keys.txt"}) result.files.erase(own);
  return result;
}

// The demo files' nasa.txt with its first epoch spoilt.
inline void SpoilFirstEpoch(const std::string& dir) {
  std::string nasa = ReadFile(dir + "/nasa.txt");
  std::size_t at = nasa.find("20300.90363487");
  if (at != std::string::npos) nasa[at + 13] = 'x';
  WriteFile(dir + "/nasa.txt", nasa);
}

// The runs both programs make alike: both formats, update and reload, Q,
// Ctrl-C, bad data, an update in place, an option run.
inline std::vector<Scenario> SharedScenarios() {
  Key enter = Named("Enter");
  std::vector<Key> reload = {After("QTH", enter), Typed("r"), Typed("n")};
  for (int i = 0; i < 8; ++i) {
    reload.push_back(Typed("y"));
    reload.push_back(Typed("n"));
  }
  for (int i = 0; i < 14; ++i) reload.push_back(Typed("y"));
  std::vector<Key> amsat_reload = {After("QTH", enter), Typed("r"), Typed("a")};
  for (int i = 0; i < 14; ++i) amsat_reload.push_back(Typed("y"));
  return {
      {"NASA update, names typed",
       "nasa.txt",
       {After("output file", enter), After("old keplerian", enter), After("QTH", enter), Typed("u"),
        Typed("n")}},
      {"NASA reload", "nasa.txt KEPC.NEW KEPC.DAT", reload},
      {"AMSAT update",
       "amsat.txt KEPC.NEW KEPC.DAT",
       {After("QTH", enter), Typed("u"), Typed("a")}},
      {"AMSAT reload", "amsat.txt KEPC.NEW KEPC.DAT", amsat_reload},
      {"Q", "nasa.txt KEPC.NEW KEPC.DAT", {After("QTH", enter), Typed("q")}},
      {"Ctrl-C in a reload",
       "nasa.txt KEPC.NEW KEPC.DAT",
       {After("QTH", enter), Typed("r"), Typed("n"), Typed("y"), Named("C-c")}},
      {"a bad epoch, in place",
       "nasa.txt KEPC.DAT KEPC.DAT",
       {After("QTH", enter), Typed("u"), Typed("n")},
       SpoilFirstEpoch},
      {"an update in place",
       "nasa.txt KEPC.DAT KEPC.DAT",
       {After("QTH", enter), Typed("u"), Typed("n")}},
      {"typed names, erased and refused",
       "",
       {After("input file", Typed("nasa.tz")), Named("BSpace"), Typed("xt"), enter,
        After("output file", Typed("out.new")), Named("Escape"), Typed("KEPC.NEW"), enter,
        After("old keplerian", Typed("missing.dat")), enter, Typed("KEPC.DAT"), enter,
        After("QTH", enter), Typed("x"), Typed("u"), Typed("?"), Typed("n")}},
      {"an option run", "-u nasa.txt", {}},
  };
}

}  // namespace solvarra::testing
