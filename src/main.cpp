// solvarra: keeps a tracking program's Keplerian file up to date from
// published element sets. main is the one place where every end of the run
// arrives: it restores the terminal, reports an I/O error and returns the
// exit status. Every line it writes on standard error goes through
// WriteErrorLine, so that no byte of the input reaches the terminal raw.
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/areas.h"
#include "console/console.h"
#include "console/screen_display.h"
#include "end/error_line.h"
#include "end/run_end.h"
#include "platform/platform.h"
#include "run/command_line.h"
#include "run/run_config.h"
#include "run/run_driver.h"
#include "run/run_state.h"

namespace {

// Every line on standard error: in caret form, in the encoding the system's
// standard error takes.
void WriteErrorLine(std::string_view line) {
  solvarra::platform::PrintToStandardError(solvarra::end::ErrorLine(line));
}

// Where the report of memory that ran out outside the run names it.
constexpr char kAllocateMemory[] = "allocate memory";

void ReportIoError(const solvarra::end::RunEnd& end) {
  using solvarra::end::IoErrorReport;
  WriteErrorLine(IoErrorReport(end.error, end.location));
  if (end.undo_error) WriteErrorLine(IoErrorReport(*end.undo_error, end.undo_location));
}

// Prints the text of --help or --version; a standard output that refuses it
// is reported as any failed write is.
int PrintInformation(const std::string& text) {
  std::optional<solvarra::end::IoError> error = solvarra::platform::PrintToStandardOutput(text);
  if (!error) return 0;
  WriteErrorLine(solvarra::end::IoErrorReport(*error, "write standard output"));
  return error->Number();
}

int ReportUsageError(const solvarra::run::UsageError& error) {
  for (const std::string& line : solvarra::run::UsageErrorReport(error)) WriteErrorLine(line);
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
  WriteErrorLine("solvarra: " + reason);
}

// What the run warns of, in every run, after the screen; not into the new
// file, when that went to standard error.
void ReportWarnings(const solvarra::run::RunState& state) {
  using solvarra::platform::StandardStream;
  if (solvarra::platform::IsStandardStream(state.output_file_name, StandardStream::kError)) return;
  for (const std::string& warning : state.warnings) {
    WriteErrorLine("solvarra: warning: " + warning);
  }
}

// Gives the terminal back after the run. Without a terminal the final screen
// is written to standard output, unless the new file went there: the file
// is then all that standard output gets.
void FinishTerminal(solvarra::console::Terminal& terminal, const solvarra::console::Screen& screen,
                    const solvarra::run::RunState& state, solvarra::end::RunEnd& end) {
  using solvarra::platform::StandardStream;
  if (solvarra::platform::IsStandardStream(state.output_file_name, StandardStream::kOutput))
    terminal.OmitFinalScreen();
  try {
    terminal.Finish(screen);
  } catch (const solvarra::end::RunEnd& failure) {
    if (end.kind != solvarra::end::EndKind::kIoError) end = failure;
  }
}

int Run(int argc, char** argv) {
  using solvarra::end::RunEnd;
  using solvarra::run::CommandLine;
  solvarra::platform::ProcessStart start = solvarra::platform::PrepareProcess();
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
  std::unique_ptr<solvarra::run::FileSystem> files = solvarra::platform::OpenFileSystem(start);
  solvarra::run::StandardStreams streams{solvarra::platform::HasTerminal(),
                                         files->StandardInputIsTerminal()};
  if (auto refusal = solvarra::run::StandardInputRefusal(line, streams))
    return ReportUsageError(*refusal);
  const solvarra::run::RunConfig config =
      solvarra::run::ConfigFor(line, streams, solvarra::platform::TestLockWaitLimit());
  // A signal that ends the process in its handler says why there, too.
  if (config.answers == solvarra::run::Answers::kOptions) solvarra::platform::SayWhySignalsEnd();
  std::unique_ptr<solvarra::console::Terminal> terminal;
  try {
    terminal = solvarra::platform::OpenTerminal();
  } catch (const RunEnd& end) {
    ReportIoError(end);
    return end.ExitStatus();
  }
  // The screen and the view that draws the run on it.
  solvarra::console::Console console(*terminal);
  solvarra::console::Areas areas;
  solvarra::console::ScreenDisplay view(console, areas);
  solvarra::run::RunState state(view, *files);
  state.today = solvarra::platform::CurrentDay();
  std::unique_ptr<solvarra::platform::Downloads> downloads = solvarra::platform::OpenDownloads();
  state.downloads = &downloads->run_downloads;
  RunEnd end = solvarra::run::RunSession(config, state);
  FinishTerminal(*terminal, console.screen(), state, end);
  if (end.kind == solvarra::end::EndKind::kIoError) ReportIoError(end);
  ReportEndReason(config, end);
  // A warning is about the file written; a run that wrote none has nothing to warn of.
  if (end.kind == solvarra::end::EndKind::kNormal) ReportWarnings(state);
  return end.ExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  // The run itself reports memory that ran out as the I/O error it is; this
  // is the net for what main does around it. The terminal is given back on
  // the way here.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    solvarra::end::IoError error = solvarra::platform::OutOfMemoryError();
    WriteErrorLine(solvarra::end::IoErrorReport(error, kAllocateMemory));
    return error.Number();
  }
}
