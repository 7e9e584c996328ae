#include "platform/platform.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "console/screen_terminal.h"
#include "console/stream_terminal.h"
#include "end/run_end.h"
#include "platform/windows/console_device.h"
#include "platform/windows/handle_streams.h"
#include "platform/windows/names.h"
#include "platform/windows/system_errors.h"
#include "platform/windows/windows_file_system.h"

namespace solvarra::platform {

namespace {

constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

}  // namespace

ProcessStart PrepareProcess() {
  // A standard handle the program was started without reads as an empty
  // input and takes what is written to it, as the null device does.
  ProcessStart start;
  for (std::size_t stream = 0; stream < start.missing_streams.size(); ++stream) {
    DWORD which = kStandardHandles[stream];
    HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    start.missing_streams[stream] = true;
    HANDLE null_device =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) ::SetStdHandle(which, null_device);
  }
  return start;
}

std::optional<end::IoError> PrintToStandardOutput(const std::string& text) {
  // The C runtime keeps the system's error of a failed write in _doserrno.
  _doserrno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return std::nullopt;
  return SystemError(_doserrno != 0 ? _doserrno : ERROR_WRITE_FAULT);
}

void PrintToStandardError(const std::string& text) {
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode;
  bool console = ::GetFileType(error) == FILE_TYPE_CHAR && ::GetConsoleMode(error, &mode);
  // The C runtime's text mode still ends each line in CR LF.
  std::fputs(InCodePage(text, console ? ::GetConsoleOutputCP() : CP_UTF8).c_str(), stderr);
}

bool HasTerminal() { return ConsoleAtHand(); }

run::CommandLineStyle SystemCommandLineStyle() { return {.slash_question_asks_for_help = true}; }

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  // The C runtime's words are in the ANSI code page, which loses what it
  // lacks; the system's own command line is UTF-16.
  (void)argc;
  (void)argv;
  std::vector<std::wstring> wide = SplitCommandLine(::GetCommandLineW());
  std::vector<std::string> words;
  for (std::size_t i = 1; i < wide.size(); ++i) words.push_back(Cp437Text(wide[i]));
  return words;
}

std::unique_ptr<console::Terminal> OpenTerminal() {
  if (std::unique_ptr<console::TerminalDevice> device = OpenConsoleDevice()) {
    return std::make_unique<console::ScreenTerminal>(std::move(device));
  }
  // CR LF, as the error reports on standard error and Windows' text files.
  return std::make_unique<console::StreamTerminal>(
      StreamDeviceOf(::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE)), "\r\n");
}

// No name stands for a standard handle on Windows, so a missing one is never
// the output.
std::unique_ptr<run::FileSystem> OpenFileSystem(const ProcessStart&) {
  return std::make_unique<WindowsFileSystem>();
}

// No name leads to a standard stream itself (CON is the console, not what a
// stream is redirected to), and a file that a stream is redirected to is
// held open by it and not replaced.
bool IsStandardStream(const std::string&, StandardStream) { return false; }

// A console's control events end the run through the run's own end, which
// says why; no handler ends the process itself.
void SayWhySignalsEnd() {}

double CurrentDay() {
  // FILETIME counts 100-nanosecond ticks from 1601-01-01 00:00 UTC.
  constexpr double kTicksPerDay = 864e9;
  constexpr double kDaysFrom1601To1970 = 134774;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  return static_cast<double>(ticks.QuadPart) / kTicksPerDay - kDaysFrom1601To1970;
}

end::IoError OutOfMemoryError() { return SystemError(ERROR_NOT_ENOUGH_MEMORY); }

}  // namespace solvarra::platform
