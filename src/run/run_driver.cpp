#include "run/run_driver.h"

#include <string_view>

#include "epoch/epoch_rebase.h"
#include "keplerian/carry_forward.h"
#include "keplerian/keplerian_file.h"
#include "readers/amsat_reader.h"
#include "readers/nasa_reader.h"
#include "run/file_selection.h"
#include "text/text_operations.h"

namespace solvarra::run {

namespace {

constexpr std::string_view kModeAnswers = "RUQ";
constexpr std::string_view kFormatAnswers = "NA";

// Reads one key unechoed and keeps it, upper-cased, as the answer.
char ReadAnswerKey(RunState& state) {
  state.answer_key = text::UpperCase(static_cast<char>(state.console.ReadKey()));
  return state.answer_key;
}

bool IsAnswerIn(std::string_view answers, char key) {
  return key != 0 && answers.find(key) != std::string_view::npos;
}

// Asks what to do; returns with the answer one of R, U and Q.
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

// Asks for the input format; returns with the answer N or A.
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

// The questions wait in the MessageArea; the PromptPanel is active after.
void AskQuestions(RunState& state) {
  console::DrawIn(state.console, state.areas.message, [&] {
    AskModeQuestion(state);
    if (state.answer_key == 'Q') throw end::RunEnd::Quit();
    state.update_mode = state.answer_key == 'U';
    AskFormatQuestion(state);
  });
}

void ReadQthYear(RunState& state) {
  std::optional<double> year = epoch::ReadQthYear(*state.qth_file);
  if (!year) {
    console::RestoreWindowState(state.console, state.areas.message);
    state.console.WriteLine("Error converting QTH year");
    throw end::RunEnd::DataFailure();
  }
  state.qth_year = *year;
}

// Lists the old file's slots under its name, then shows the other two names.
// The old file is read under a shared lock, so that another run writing it
// over in place meanwhile is waited for, and then closed, the lock with it,
// before anything is written: this run may write it over in place itself,
// under an exclusive lock of its own.
void LoadKeplerianFile(RunState& state) {
  state.display.ShowOldFileName(state.old_file_name);
  state.old_file->LockForReading();
  state.slot_table = keplerian::LoadKeplerianFile(*state.old_file, state.display);
  state.old_file.reset();
  state.display.ShowInputAndOutputNames(state.input_file_name, state.output_file_name);
}

void ConvertElements(RunState& state) {
  readers::Conversion conversion{state.slot_table, state.output_file, state.display,
                                 state.free_slots, state.qth_year,    state.update_mode};
  if (state.answer_key == 'N') {
    readers::ConvertNasaElements(*state.input_file, conversion);
  } else {
    readers::ConvertAmsatElements(*state.input_file, conversion);
  }
  state.display.ShowHeldNames();
}

void ShowClosingMessage(RunState& state) {
  console::RestoreWindowState(state.console, state.areas.message);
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
  state.free_slots = keplerian::kSlotsPerFile;
  CaptureCommandLine(state);
  console::ShowTitle(state.console);
  SelectFiles(state);
  ReadQthYear(state);
  LoadKeplerianFile(state);
  AskQuestions(state);
  state.console.ClearWindow();
  ConvertElements(state);
  if (state.update_mode) {
    state.free_slots = keplerian::CarryForwardSlots(state.slot_table, state.free_slots,
                                                    state.display, state.output_file);
  }
  WriteFillerRecords(state);
  // The closing message tells of a new file that is in place, so it comes
  // only once the file is.
  state.output_file.Commit();
  ShowClosingMessage(state);
}

// Only a run that went through to its end has put a new file in place; every
// other end, a failure found in the data too, drops what it wrote and leaves
// what stood under the output name untouched.
end::RunEnd CloseRunFiles(RunState& state, end::RunEnd run_end) {
  state.input_file.reset();
  state.old_file.reset();
  state.qth_file.reset();
  state.output_file.Discard();
  return run_end;
}

}  // namespace

end::RunEnd RunSession(RunState& state) {
  end::RunEnd run_end = end::RunEnd::Normal();
  try {
    RunSteps(state);
  } catch (const end::RunEnd& thrown) {
    run_end = thrown;
    // A read that failed, for one, ends the run with names still kept back.
    state.display.ShowHeldNamesAtEnd();
  }
  return CloseRunFiles(state, run_end);
}

}  // namespace solvarra::run
