// What main asks of the operating system: the process made ready, the
// terminal and the files. Each folder of platform/ implements it for one
// system; the build picks the folder, and nothing above this seam calls the
// system itself.
#pragma once

#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "end/io_error.h"
#include "run/command_line.h"
#include "run/download.h"
#include "run/file_system.h"

namespace solvarra::platform {

// The standard streams (input, output, error) the process was started
// without. Each then stands on the null device, and a name that stands for
// it (/dev/stdout) names no file.
struct ProcessStart {
  std::array<bool, 3> missing_streams{};
};

// Makes the process ready before anything is opened: a standard descriptor
// the program was started without would be taken by the first file opened
// (element lines read as keys, the screen written into the new file), so
// each such one stands on the null device.
ProcessStart PrepareProcess();

// Whether the process has a controlling terminal to draw on and read keys
// from; without one the keys come from standard input.
bool HasTerminal();

// The words of the command line after the program's name, as the program's
// names are: on POSIX the bytes as they stand; on Windows the system's
// UTF-16 words in CP437, the characters the screen shows (the C runtime's
// `argv` there is in the ANSI code page, which loses letters).
std::vector<std::string> CommandLineWords(int argc, char** argv);

// The forms the system's own programs take beside the GNU ones ("/?" on
// Windows).
run::CommandLineStyle SystemCommandLineStyle();

// Prints `text` on standard output and flushes it; why that failed, in the
// program's terms, or nothing when it went through.
std::optional<end::IoError> PrintToStandardOutput(const std::string& text);

// Writes the program's words `text` on standard error: on POSIX the bytes
// as they stand; on Windows the CP437 text in the console's code page when
// standard error is the console, else in UTF-8, as the final screen is
// written to standard output, so that a log of both reads in one encoding.
void PrintToStandardError(const std::string& text);

// The paragraph of --help on how the new file replaces OUTPUT on this
// system, lines of at most 80 characters ending in a line break.
std::string_view OutputReplaceHelp();

// The lines of --help's exit statuses for the ends by a signal or a control
// event on this system, each ending in a line break.
std::string_view SignalStatusHelp();

// The controlling terminal when there is one, otherwise keys from standard
// input and the final screen to standard output as text. Throws end::RunEnd
// when the terminal refuses its set-up.
std::unique_ptr<console::Terminal> OpenTerminal();

// The system's files, for a process that started as `start` says.
std::unique_ptr<run::FileSystem> OpenFileSystem(const ProcessStart& start);

enum class StandardStream { kOutput, kError };

// Whether `name` leads to the file that the standard stream writes to (as
// /dev/stdout does); false for an empty name.
bool IsStandardStream(const std::string& name, StandardStream stream);

// From now on a signal that ends the process in its handler (SIGQUIT,
// SIGUSR1, SIGALRM ...) first writes why on standard error, as the run's
// other ends of an option run do.
void SayWhySignalsEnd();

// The time now, in days since 1970-01-01 00:00 UTC with the day's fraction.
double CurrentDay();

// The system's number and words for memory that ran out.
end::IoError OutOfMemoryError();

// A shorter wait for another run's lock than an unwatched run takes, for
// the end-to-end tests alone: SOLVARRA_TEST_LOCK_WAIT_MS, in milliseconds.
inline std::optional<std::chrono::milliseconds> TestLockWaitLimit() {
  const char* given = std::getenv("SOLVARRA_TEST_LOCK_WAIT_MS");
  if (given == nullptr) return std::nullopt;
  std::string_view text(given);
  unsigned milliseconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}
// The system's downloader and the user's cache folder, as the run takes
// them. Making them costs nothing: the system is asked only once an input
// is an address.
struct Downloads {
  virtual ~Downloads() = default;
  run::Downloads run_downloads;

 protected:
  explicit Downloads(run::Downloads downloads) : run_downloads(downloads) {}
};
std::unique_ptr<Downloads> OpenDownloads();

}  // namespace solvarra::platform
