#include "run/run_driver.h"

#include "epoch/epoch_rebase.h"
#include "keplerian/carry_forward.h"
#include "keplerian/keplerian_file.h"
#include "readers/amsat_reader.h"
#include "readers/nasa_reader.h"
#include "run/file_selection.h"

namespace solvarra::run {

namespace {

using console::RestoreWindowState;
using console::SaveWindowState;

bool IsAnswerIn(std::string_view answers, char key) {
  return key != 0 && answers.find(key) != std::string_view::npos;
}

// Asks what to do; returns with AnswerKey one of R, U and Q.
void AskModeQuestion(RunState& state) {
  console::Console& console = state.console;
  console.Write("Update old file or Reload with new satellites or Quit? (U/R/Q)?");
  ReadAnswerKey(state);
  console.WriteLine();
  while (!IsAnswerIn(kModeAnswers, state.answer_key)) {
    console.Write("Enter a U to update the file or an R to reload all satellites ");
    ReadAnswerKey(state);
    console.WriteLine();
  }
}

// Asks for the input format; returns with AnswerKey N or A.
void AskFormatQuestion(RunState& state) {
  console::Console& console = state.console;
  console.Write("NASA or AMSAT format? (N/A)");
  ReadAnswerKey(state);
  console.WriteLine();
  while (!IsAnswerIn(kFormatAnswers, state.answer_key)) {
    console.WriteLine("Enter an N for NASA format or an A for AMSAT format");
    ReadAnswerKey(state);
    console.WriteLine();
  }
}

void AskQuestions(RunState& state) {
  RestoreWindowState(state.console, state.areas.prompt_panel);
  SaveWindowState(state.console, state.areas.saved);
  RestoreWindowState(state.console, state.areas.message);
  AskModeQuestion(state);
  if (state.answer_key == 'Q') throw RunEnd::Quit();
  state.update_mode = state.answer_key == 'U';
  AskFormatQuestion(state);
}

void ShowClosingMessage(RunState& state) {
  RestoreWindowState(state.console, state.areas.message);
  state.console.ClearWindow();
  state.console.Write("Satellites in yellow have been updated from ");
  state.console.WriteLine(state.input_file_name);
}

// FreeSlots + 1 filler records complete the new file to 15 records.
void WriteFillerRecords(RunState& state) {
  for (int count = state.free_slots; count >= 0; --count) {
    keplerian::WriteFillerRecord(state.output_file);
  }
}

void RunSteps(RunState& state) {
  console::SetUpAreas(state.console, state.areas);
  state.updated_row = 1;
  state.free_slots = kSlotCount;
  CaptureCommandLine(state);
  console::ShowTitle(state.console);
  SelectFiles(state);
  epoch::ReadQthYear(state);
  keplerian::LoadKeplerianFile(state);
  AskQuestions(state);
  RestoreWindowState(state.console, state.areas.saved);
  state.console.ClearWindow();
  if (state.answer_key == 'N') {
    readers::ConvertNasaElements(state);
  } else {
    readers::ConvertAmsatElements(state);
  }
  if (state.update_mode) keplerian::CarryForwardSlots(state);
  WriteFillerRecords(state);
  // The closing message tells of a new file that is in place, so it comes
  // only once the file is.
  state.output_file.Commit();
  ShowClosingMessage(state);
}

// Only a run that went through to its end has put a new file in place; every
// other end, a failure found in the data too, drops what it wrote and leaves
// what stood under the output name untouched.
RunEnd CloseRunFiles(RunState& state, RunEnd end) {
  state.input_file.reset();
  state.old_file.reset();
  state.qth_file.reset();
  state.output_file.Discard();
  return end;
}

}  // namespace

char ReadAnswerKey(RunState& state) {
  char key = static_cast<char>(state.console.ReadKey());
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  state.answer_key = key;
  return key;
}

RunEnd RunSession(RunState& state) {
  RunEnd end = RunEnd::Normal();
  try {
    RunSteps(state);
  } catch (const RunEnd& thrown) {
    end = thrown;
  }
  return CloseRunFiles(state, end);
}

}  // namespace solvarra::run
