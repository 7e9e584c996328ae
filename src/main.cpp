// solvarra: keeps a tracking program's Keplerian file up to date from
// published element sets. main is the one place where every end of the run
// arrives: it restores the terminal, reports an I/O error and returns the
// exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "run/information_request.h"
#include "run/run_driver.h"
#include "end/run_end.h"
#include "run/run_state.h"

namespace {

void ReportIoError(const solvarra::end::RunEnd& end) {
  using solvarra::end::IoErrorReport;
  std::fputs(IoErrorReport(end.code, end.location).c_str(), stderr);
  if (end.undo_code != 0) std::fputs(IoErrorReport(end.undo_code, end.undo_location).c_str(), stderr);
}

// A descriptor 0, 1 or 2 that the program was started without would be
// taken by the first file it opens: element lines would be read as keys, or
// the final screen written into the new file. /dev/null stands in for it.
void OpenMissingStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);  // only the lowest free one is wanted
  }
}

}  // namespace

int main(int argc, char** argv) {
  using solvarra::end::RunEnd;
  OpenMissingStandardDescriptors();
  std::vector<std::string> words(argv + 1, argv + argc);
  if (std::optional<std::string> text = solvarra::run::InformationRequested(words)) {
    std::fputs(text->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::unique_ptr<solvarra::console::Terminal> terminal;
  try {
    terminal = solvarra::console::OpenPlatformTerminal();
  } catch (const RunEnd& end) {
    ReportIoError(end);
    return end.ExitStatus();
  }
  solvarra::run::RunState state(*terminal, std::move(words));
  state.standard_input_is_terminal = ::isatty(STDIN_FILENO) == 1;
  RunEnd end = solvarra::run::RunSession(state);
  try {
    terminal->Finish(state.console.screen());
  } catch (const RunEnd& failure) {
    if (end.kind != solvarra::end::EndKind::kIoError) end = failure;
  }
  if (end.kind == solvarra::end::EndKind::kIoError) ReportIoError(end);
  return end.ExitStatus();
}
