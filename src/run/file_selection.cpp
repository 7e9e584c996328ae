#include "run/file_selection.h"

#include <string>

#include "console/areas.h"

namespace solvarra::run {

namespace {

using console::kCyan;
using console::kRed;
using console::kYellow;

// What differs between the three files that are read.
struct ReadFilePrompt {
  std::string_view prompt;
  std::string_view not_found_label;  // "Input file ", ...
  std::string_view default_name;     // empty: no default, the input file
};

constexpr ReadFilePrompt kInputPrompt{"Enter input file name: ", "Input file ", ""};
constexpr ReadFilePrompt kOldFilePrompt{"Enter old keplerian file name (default KEPC.DAT): ",
                                        "Old Keplerian file ", kDefaultOldFileName};
constexpr ReadFilePrompt kQthPrompt{"Enter QTH file name (default QTHC.DAT): ", "QTH file ",
                                    kDefaultQthFileName};

// Writes the prompt in cyan and reads the typed name in yellow; a file with a
// default takes it for an empty answer and turns back to cyan.
void AskForName(RunState& state, const ReadFilePrompt& prompt, std::string& name) {
  console::Console& console = state.console;
  console.SetTextColour(kCyan);
  console.Write(prompt.prompt);
  console.SetTextColour(kYellow);
  name = console::ReadConsoleLine(console, state.line_recall);
  if (prompt.default_name.empty()) return;
  if (name.empty()) name = prompt.default_name;
  console.SetTextColour(kCyan);
}

// Opens a file to be read; the input file's empty name is standard input.
// Standard input that is the terminal holds keys, not element sets: reading
// it as the input would wait for ever, unseen.
std::unique_ptr<text::TextReader> OpenForReading(RunState& state, const std::string& name,
                                                 bool is_input) {
  if (is_input && name.empty()) {
    if (state.standard_input_is_terminal) return nullptr;
    return text::TextReader::StandardInput(&state.display);
  }
  int error = 0;
  return text::TextReader::Open(name, error, &state.display);
}

std::unique_ptr<text::TextReader> OpenAskingAgain(RunState& state, const ReadFilePrompt& prompt,
                                                  std::string& name) {
  bool is_input = prompt.default_name.empty();
  std::unique_ptr<text::TextReader> file = OpenForReading(state, name, is_input);
  while (!file) {
    state.console.SetTextColour(kRed);
    state.console.WriteLine(std::string(prompt.not_found_label) + '"' + name + "\" not found");
    AskForName(state, prompt, name);
    file = OpenForReading(state, name, is_input);
  }
  return file;
}

void SelectInputFile(RunState& state) {
  if (state.input_file_name.empty()) AskForName(state, kInputPrompt, state.input_file_name);
  state.input_file = OpenAskingAgain(state, kInputPrompt, state.input_file_name);
}

void SelectOutputFile(RunState& state) {
  console::Console& console = state.console;
  if (state.output_file_name.empty()) {
    console.SetTextColour(kCyan);
    console.Write("Enter output file name (default KEPC.NEW): ");
    console.SetTextColour(kYellow);
    state.output_file_name = console::ReadConsoleLine(console, state.line_recall);
    if (state.output_file_name.empty()) state.output_file_name = kDefaultOutputFileName;
  }
  state.output_file.Create(state.output_file_name, state.output_write_call, &state.display);
}

void SelectOldFile(RunState& state) {
  if (state.old_file_name.empty()) AskForName(state, kOldFilePrompt, state.old_file_name);
  state.old_file = OpenAskingAgain(state, kOldFilePrompt, state.old_file_name);
}

void SelectQthFile(RunState& state) {
  AskForName(state, kQthPrompt, state.qth_file_name);
  state.qth_file = OpenAskingAgain(state, kQthPrompt, state.qth_file_name);
}

void ShowHeader(RunState& state) {
  console::Console& console = state.console;
  console.WriteLine();
  console::ShowTitle(console);
  console.SetTextColour(kCyan);
  console.MoveCursor(console::kHeaderColumn, console::kInputNameRow);
  console.WriteLine("Input file = " + state.input_file_name);
  console.MoveCursor(console::kHeaderColumn, console::kOutputNameRow);
  console.WriteLine("Output file = " + state.output_file_name);
  console.MoveCursor(console::kHeaderColumn, console::kOldNameRow);
  console.WriteLine("Old Keplerian file = " + state.old_file_name);
  state.display.ShowFreeSlots(state.free_slots);
  console::RestoreWindowState(console, state.areas.prompt_panel);
}

}  // namespace

void CaptureCommandLine(RunState& state) {
  std::string* names[] = {&state.input_file_name, &state.output_file_name, &state.old_file_name};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    *names[i] = i < state.arguments.size() ? state.arguments[i] : std::string();
  }
}

void SelectFiles(RunState& state) {
  SelectInputFile(state);
  SelectOutputFile(state);
  SelectOldFile(state);
  SelectQthFile(state);
  ShowHeader(state);
}

}  // namespace solvarra::run
