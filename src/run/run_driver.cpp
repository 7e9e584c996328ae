#include "run/run_driver.h"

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

void RunSteps(RunState& state) {
  console::SetUpAreas(state.console, state.areas);
  state.updated_row = 1;
  state.free_slots = kSlotCount;
  console::ShowTitle(state.console);
  AskQuestions(state);
  RestoreWindowState(state.console, state.areas.saved);
  state.console.ClearWindow();
  ShowClosingMessage(state);
}

}  // namespace

char ReadAnswerKey(RunState& state) {
  char key = static_cast<char>(state.console.ReadKey());
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  state.answer_key = key;
  return key;
}

RunEnd RunSession(RunState& state) {
  try {
    RunSteps(state);
    return RunEnd::Normal();
  } catch (const RunEnd& end) {
    return end;
  }
}

}  // namespace solvarra::run
