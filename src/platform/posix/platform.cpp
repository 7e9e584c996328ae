/*
 * Answers the program's questions to the system with POSIX calls: start-up state, terminal, files,
 * standard streams and clock. PrepareProcess has to run before other code opens a descriptor,
 * which could otherwise land on 0, 1 or 2. The ProcessStart it returns goes to OpenFileSystem,
 * whose file system then refuses to write to a stream that was missing.
 */
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

#include "console/screen_terminal.h"
#include "console/stream_terminal.h"
#include "end/error_line.h"
#include "platform/posix/descriptor_streams.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/signals.h"
#include "platform/posix/system_errors.h"
#include "platform/posix/tty_device.h"

namespace solvarra::platform {

ProcessStart PrepareProcess() {
  ProcessStart start;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    start.missing_streams[static_cast<std::size_t>(fd)] = true;
    // The lowest free number is given out and the loop goes upwards, so with only 1 closed this
    // open yields 1 and fills the gap.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);  // only the lowest free one is wanted
  }
  return start;
}

bool HasTerminal() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

run::CommandLineStyle SystemCommandLineStyle() { return {.slash_question_asks_for_help = false}; }

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<end::IoError> PrintToStandardOutput(const std::string& text) {
  // Cleared first, so that a failure that sets no errno is reported as EIO and not as some older
  // error. The flush brings out errors of bytes still buffered.
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return std::nullopt;
  return SystemError(errno != 0 ? errno : EIO);
}

// The bytes go to standard error as they are, so a C1 control, in UTF-8 or
// alone, is shown instead of obeyed.
void PrintToStandardError(const std::string& text) {
  std::fputs(end::C1InCaretForm(text).c_str(), stderr);
}

std::unique_ptr<console::Terminal> OpenTerminal() {
  if (std::unique_ptr<console::TerminalDevice> tty = OpenTtyDevice()) {
    return std::make_unique<console::ScreenTerminal>(std::move(tty));
  }
  // Without a tty device, standard input and output carry the dialogue.
  return std::make_unique<console::StreamTerminal>(StreamDeviceOf(STDIN_FILENO, STDOUT_FILENO));
}

std::unique_ptr<run::FileSystem> OpenFileSystem(const ProcessStart& start) {
  return std::make_unique<PosixFileSystem>(WriteCall{}, start.missing_streams);
}

bool IsStandardStream(const std::string& name, StandardStream stream) {
  int fd = stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  struct stat named;
  struct stat standard;
  if (name.empty() || ::stat(name.c_str(), &named) != 0 || ::fstat(fd, &standard) != 0)
    return false;
  // Device and inode together identify a file, so another name for it, such as a link, matches
  // too.
  return named.st_dev == standard.st_dev && named.st_ino == standard.st_ino;
}

void SayWhySignalsEnd() { SayWhyFatalSignalsEnd(); }

double CurrentDay() {
  constexpr double kSecondsPerDay = 86400;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Days since 1970 began, in UTC, with the time of day as the fraction: 129600 seconds give 1.5.
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9) /
         kSecondsPerDay;
}

end::IoError OutOfMemoryError() { return SystemError(ENOMEM); }

}  // namespace solvarra::platform
