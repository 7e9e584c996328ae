// What main asks of the operating system: the process made ready, the
// terminal and the files. Each folder of platform/ implements it for one
// system; the build picks the folder, and nothing above this seam calls the
// system itself.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "end/io_error.h"
#include "run/command_line.h"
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

// The paragraph of --help on how the new file replaces OUTPUT on this
// system, lines of at most 80 characters ending in a line break.
std::string_view OutputReplaceHelp();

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

}  // namespace solvarra::platform
