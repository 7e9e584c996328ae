// solvarra: keeps a tracking program's Keplerian file up to date from
// published element sets. main is the one place where every end of the run
// arrives: it restores the terminal, reports an I/O error and returns the
// exit status.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/areas.h"
#include "console/console.h"
#include "console/screen_display.h"
#include "end/run_end.h"
#include "platform/platform.h"
#include "run/command_line.h"
#include "run/run_config.h"
#include "run/run_driver.h"
#include "run/run_state.h"

namespace {

void ReportIoError(const solvarra::end::RunEnd& end) {
  using solvarra::end::IoErrorReport;
  solvarra::platform::PrintToStandardError(IoErrorReport(end.error, end.location));
  if (end.undo_error) {
    solvarra::platform::PrintToStandardError(IoErrorReport(*end.undo_error, end.undo_location));
  }
}

// Prints the text of --help or --version; a standard output that refuses it
// is reported as any failed write is.
int PrintInformation(const std::string& text) {
  std::optional<solvarra::end::IoError> error = solvarra::platform::PrintToStandardOutput(text);
  if (!error) return 0;
  solvarra::platform::PrintToStandardError(
      solvarra::end::IoErrorReport(*error, "write standard output"));
  return error->Number();
}

int ReportUsageError(const solvarra::run::UsageError& error) {
  solvarra::platform::PrintToStandardError(solvarra::run::UsageErrorReport(error));
  return solvarra::end::kUsageStatus;
}

// Why an option run ended other than with 0, in one line after the screen:
// the cron mail or the journal then says what the screen said. A file
// error has its report already; Q and the normal end have no reason.
void ReportEndReason(const solvarra::run::RunConfig& config, const solvarra::end::RunEnd& end) {
  using solvarra::end::EndKind;
  // A run that gave up waiting for another run's lock, or whose input could
  // not be downloaded, says so unasked, too.
  bool unasked = end.kind == EndKind::kBusy || end.kind == EndKind::kUnavailable;
  if ((config.answers != solvarra::run::Answers::kOptions && !unasked) || end.ExitStatus() == 0)
    return;
  std::string reason = end.reason;
  if (end.kind == EndKind::kBreak) reason = "interrupted by Ctrl-C; nothing written";
  if (end.kind == EndKind::kSignal)
    reason = "ended by signal " + std::to_string(end.signal_number) + "; nothing written";
  if (reason.empty() || end.kind == EndKind::kIoError) return;
  solvarra::platform::PrintToStandardError("solvarra: " + reason + "\n");
}

// What the run warns of, in every run, after the screen.
void ReportWarnings(const solvarra::run::RunState& state) {
  for (const std::string& warning : state.warnings) {
    solvarra::platform::PrintToStandardError("solvarra: warning: " + warning + "\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  using solvarra::end::RunEnd;
  using solvarra::run::CommandLine;
  solvarra::platform::PrepareProcess();
  auto parsed = solvarra::run::ParseCommandLine(solvarra::platform::CommandLineWords(argc, argv),
                                                solvarra::platform::SystemCommandLineStyle());
  if (auto* error = std::get_if<solvarra::run::UsageError>(&parsed))
    return ReportUsageError(*error);
  CommandLine line = std::get<CommandLine>(std::move(parsed));
  if (line.request == CommandLine::Request::kHelp)
    return PrintInformation(solvarra::run::HelpText(solvarra::platform::OutputReplaceHelp(),
                                                    solvarra::platform::SignalStatusHelp()));
  if (line.request == CommandLine::Request::kVersion) {
    return PrintInformation(solvarra::run::VersionText());
  }
  std::unique_ptr<solvarra::run::FileSystem> files = solvarra::platform::OpenFileSystem();
  solvarra::run::StandardStreams streams{solvarra::platform::HasTerminal(),
                                         files->StandardInputIsTerminal()};
  if (auto refusal = solvarra::run::StandardInputRefusal(line, streams))
    return ReportUsageError(*refusal);
  std::unique_ptr<solvarra::console::Terminal> terminal;
  try {
    terminal = solvarra::platform::OpenTerminal();
  } catch (const RunEnd& end) {
    ReportIoError(end);
    return end.ExitStatus();
  }
  const solvarra::run::RunConfig config =
      solvarra::run::ConfigFor(line, streams, solvarra::platform::TestLockWaitLimit());
  // The screen and the view that draws the run on it.
  solvarra::console::Console console(*terminal);
  solvarra::console::Areas areas;
  solvarra::console::ScreenDisplay view(console, areas);
  solvarra::run::RunState state(view, *files);
  std::unique_ptr<solvarra::platform::Downloads> downloads = solvarra::platform::OpenDownloads();
  state.downloads = &downloads->run_downloads;
  RunEnd end = solvarra::run::RunSession(config, state);
  try {
    terminal->Finish(console.screen());
  } catch (const RunEnd& failure) {
    if (end.kind != solvarra::end::EndKind::kIoError) end = failure;
  }
  if (end.kind == solvarra::end::EndKind::kIoError) ReportIoError(end);
  ReportEndReason(config, end);
  // A warning is about the file written; a run that wrote none has nothing to warn of.
  if (end.kind == solvarra::end::EndKind::kNormal) ReportWarnings(state);
  return end.ExitStatus();
}
