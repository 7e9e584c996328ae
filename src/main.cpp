// solvarra: keeps a tracking program's Keplerian file up to date from
// published element sets. main is the one place where every end of the run
// arrives: it restores the terminal, reports an I/O error and returns the
// exit status.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "end/run_end.h"
#include "platform/platform.h"
#include "run/information_request.h"
#include "run/run_driver.h"
#include "run/run_state.h"

namespace {

void ReportIoError(const solvarra::end::RunEnd& end) {
  using solvarra::end::IoErrorReport;
  std::fputs(IoErrorReport(end.code, end.location).c_str(), stderr);
  if (end.undo_code != 0) std::fputs(IoErrorReport(end.undo_code, end.undo_location).c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using solvarra::end::RunEnd;
  solvarra::platform::PrepareProcess();
  std::vector<std::string> words(argv + 1, argv + argc);
  if (std::optional<std::string> text = solvarra::run::InformationRequested(words)) {
    std::fputs(text->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::unique_ptr<solvarra::console::Terminal> terminal;
  try {
    terminal = solvarra::platform::OpenTerminal();
  } catch (const RunEnd& end) {
    ReportIoError(end);
    return end.ExitStatus();
  }
  std::unique_ptr<solvarra::run::FileSystem> files = solvarra::platform::OpenFileSystem();
  solvarra::run::RunState state(*terminal, *files, std::move(words));
  state.standard_input_is_terminal = files->StandardInputIsTerminal();
  RunEnd end = solvarra::run::RunSession(state);
  try {
    terminal->Finish(state.console.screen());
  } catch (const RunEnd& failure) {
    if (end.kind != solvarra::end::EndKind::kIoError) end = failure;
  }
  if (end.kind == solvarra::end::EndKind::kIoError) ReportIoError(end);
  return end.ExitStatus();
}
