// solvarra: keeps a tracking program's Keplerian file up to date from
// published element sets. main is the one place where every end of the run
// arrives: it restores the terminal, reports an I/O error and returns the
// exit status.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "end/run_end.h"
#include "platform/platform.h"
#include "run/command_line.h"
#include "run/run_driver.h"
#include "run/run_state.h"

namespace {

void ReportIoError(const solvarra::end::RunEnd& end) {
  using solvarra::end::IoErrorReport;
  using solvarra::platform::SystemErrorText;
  std::fputs(IoErrorReport(end.code, end.location, SystemErrorText).c_str(), stderr);
  if (end.undo_code != 0)
    std::fputs(IoErrorReport(end.undo_code, end.undo_location, SystemErrorText).c_str(), stderr);
}

// Prints the text of --help or --version; a standard output that refuses it
// is reported as any failed write is.
int PrintInformation(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  int error = solvarra::end::WriteErrorNumber(errno != 0 ? errno : EIO);
  std::fputs(solvarra::end::IoErrorReport(error, "write standard output",
                                          solvarra::platform::SystemErrorText)
                 .c_str(),
             stderr);
  return error;
}

int ReportUsageError(const solvarra::run::UsageError& error) {
  std::fputs(solvarra::run::UsageErrorReport(error).c_str(), stderr);
  return solvarra::end::kUsageStatus;
}

// Without a terminal the keys come from standard input, so the element sets
// cannot come from there too while a question is still to be answered.
bool InputCompetesWithKeys(const solvarra::run::CommandLine& line) {
  return !line.names.empty() && line.names.front() == "-" && !line.mode &&
         !solvarra::platform::HasTerminal();
}

}  // namespace

int main(int argc, char** argv) {
  using solvarra::end::RunEnd;
  using solvarra::run::CommandLine;
  solvarra::platform::PrepareProcess();
  auto parsed = solvarra::run::ParseCommandLine(solvarra::platform::CommandLineWords(argc, argv));
  if (auto* error = std::get_if<solvarra::run::UsageError>(&parsed))
    return ReportUsageError(*error);
  CommandLine line = std::get<CommandLine>(std::move(parsed));
  if (line.request == CommandLine::Request::kHelp)
    return PrintInformation(solvarra::run::HelpText(solvarra::platform::OutputReplaceHelp()));
  if (line.request == CommandLine::Request::kVersion) {
    return PrintInformation(solvarra::run::VersionText());
  }
  if (InputCompetesWithKeys(line)) {
    return ReportUsageError(
        {"'-' as INPUT reads the element sets from standard input, which "
         "holds the keys without a terminal: answer the questions with "
         "--update, or name the input"});
  }
  std::unique_ptr<solvarra::console::Terminal> terminal;
  try {
    terminal = solvarra::platform::OpenTerminal();
  } catch (const RunEnd& end) {
    ReportIoError(end);
    return end.ExitStatus();
  }
  std::unique_ptr<solvarra::run::FileSystem> files = solvarra::platform::OpenFileSystem();
  solvarra::run::RunState state(*terminal, *files, {});
  state.options = std::move(line);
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
