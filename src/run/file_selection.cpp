#include "run/file_selection.h"

#include <optional>
#include <string>

#include "console/areas.h"
#include "end/run_end.h"

namespace solvarra::run {

namespace {

using console::kAnswerColour;
using console::kErrorColour;
using console::kHeaderLabelColour;
using console::kHeaderNameColour;
using console::kPromptColour;

// What differs between the three files that are read.
struct ReadFilePrompt {
  std::string_view prompt;
  std::string_view not_found_label;  // "Input file ", ...
  std::string_view default_name;     // empty: no default, the input file
  bool never_the_output = false;     // refused when it is the output file
};

constexpr ReadFilePrompt kInputPrompt{"Enter input file name: ", "Input file ", ""};
constexpr ReadFilePrompt kOldFilePrompt{"Enter old keplerian file name (default KEPC.DAT): ",
                                        "Old Keplerian file ", kDefaultOldFileName};
constexpr ReadFilePrompt kQthPrompt{"Enter QTH file name (default QTHC.DAT): ", "QTH file ",
                                    kDefaultQthFileName, true};

// Writes why a name is refused, in the error colour, on a line of its own.
void ShowRefusal(RunState& state, const std::string& why) {
  state.console.SetTextColour(kErrorColour);
  state.console.WriteLine(why);
}

// The name a default stands for. The QTH prompt offers QTHC.DAT and the
// file is mostly qthc.dat: the default is qthc.dat, or QTHC.DAT when only
// that one is there (on a system whose names differ in case).
std::string DefaultName(const RunState& state, const ReadFilePrompt& prompt) {
  std::string name(prompt.default_name);
  if (name != kDefaultQthFileName || state.files.IdentityOf(name)) return name;
  return state.files.IdentityOf(std::string(kOtherQthFileName)) ? std::string(kOtherQthFileName)
                                                                : name;
}

// Writes the prompt in the prompt colour and reads the typed name in the
// answer colour; a file with a default takes it for an empty answer and turns
// back to the prompt colour.
void AskForName(RunState& state, const ReadFilePrompt& prompt, std::string& name) {
  console::Console& console = state.console;
  console.SetTextColour(kPromptColour);
  console.Write(prompt.prompt);
  console.SetTextColour(kAnswerColour);
  name = console::ReadConsoleLine(console, state.line_recall).text;
  if (prompt.default_name.empty()) return;
  if (name.empty()) name = DefaultName(state, prompt);
  console.SetTextColour(kPromptColour);
}

// Whether options answer the run's questions: then nothing is asked, a name
// not given takes its default, and a file that does not open ends the run.
bool AnswersGiven(const RunState& state) { return state.options.AnswersGiven(); }

// Opens a file to be read; the input file's empty name, and "-" on the
// command line, is standard input. Standard input that is the terminal holds
// keys, not element sets: reading it as the input would wait for ever,
// unseen. `error` tells why a file did not open.
std::unique_ptr<text::TextReader> OpenForReading(RunState& state, const std::string& name,
                                                 bool is_input, end::IoError& error) {
  if (is_input && (name.empty() || state.input_from_standard_input)) {
    state.input_from_standard_input = false;  // a name typed later is a name
    error = end::IoError::Own(end::ErrorKind::kIsTerminal);
    if (state.standard_input_is_terminal) return nullptr;
    return std::make_unique<text::TextReader>(state.files.StandardInput(), "standard input",
                                              &state.display);
  }
  OpenedFile opened = state.files.OpenForReading(name, &state.display);
  // An open that failed for want of the system's resources (descriptors,
  // memory) would fail again for every name: it ends the run.
  if (opened.lacks_resources) throw end::RunEnd::IoError(opened.error, "open " + name);
  error = opened.error;
  if (!opened.source) return nullptr;
  return std::make_unique<text::TextReader>(std::move(opened.source), name, &state.display);
}

// A name not given: asked for, or in a run whose options answer the
// questions, the default taken as if Enter had been typed.
void TakeNameOrAsk(RunState& state, const ReadFilePrompt& prompt, std::string& name) {
  if (!AnswersGiven(state)) return AskForName(state, prompt, name);
  name = DefaultName(state, prompt);
}

// Whether `name` leads to the same file as the open `file`.
bool IsSameFile(const RunState& state, const std::string& name, const text::TextReader& file) {
  std::optional<text::FileKey> identity = state.files.IdentityOf(name);
  return identity && identity == file.Identity();
}

// Why the file opened under `name` is not taken, or nothing when it is;
// `error` then tells it in the report's terms.
std::optional<std::string> RefusalOf(const RunState& state, const ReadFilePrompt& prompt,
                                     const std::string& name,
                                     const std::unique_ptr<text::TextReader>& file,
                                     end::IoError& error) {
  std::string quoted = std::string(prompt.not_found_label) + '"' + name + '"';
  if (!file) return quoted + " not found";
  // The output would replace the file with a Keplerian file.
  if (prompt.never_the_output && IsSameFile(state, state.output_file_name, *file)) {
    error = end::IoError::Own(end::ErrorKind::kQthFileIsOutput);
    return quoted + " is the output file";
  }
  return std::nullopt;
}

// Opens the file, asking for another name while it is refused. With the
// questions answered by options there is nobody to ask: the refusal ends the
// run with the I/O error report: the open's error, or the refusal's own.
std::unique_ptr<text::TextReader> OpenAskingAgain(RunState& state, const ReadFilePrompt& prompt,
                                                  std::string& name) {
  bool is_input = prompt.default_name.empty();
  for (;;) {
    end::IoError error;
    std::unique_ptr<text::TextReader> file = OpenForReading(state, name, is_input, error);
    std::optional<std::string> refusal = RefusalOf(state, prompt, name, file, error);
    if (!refusal) return file;
    file.reset();
    ShowRefusal(state, *refusal);
    if (AnswersGiven(state)) throw end::RunEnd::IoError(error, "open " + name);
    AskForName(state, prompt, name);
  }
}

void SelectInputFile(RunState& state) {
  if (state.input_file_name.empty()) TakeNameOrAsk(state, kInputPrompt, state.input_file_name);
  state.input_file = OpenAskingAgain(state, kInputPrompt, state.input_file_name);
}

// Asks for the output name; empty gives the default. A name that lost keys
// at the line's limit is refused (the file it names is not the one meant,
// and it would be replaced): the name stays empty.
void AskForOutputName(RunState& state) {
  console::Console& console = state.console;
  console.SetTextColour(kPromptColour);
  console.Write("Enter output file name (default KEPC.NEW): ");
  console.SetTextColour(kAnswerColour);
  console::ConsoleLine line = console::ReadConsoleLine(console, state.line_recall);
  if (line.cut) {
    ShowRefusal(state, "Output file name is longer than " +
                           std::to_string(console::kLineInputCapacity) + " characters");
    return;
  }
  state.output_file_name = line.text.empty() ? std::string(kDefaultOutputFileName) : line.text;
}

// The output never replaces the input it is read from; a name given on the
// command line that is refused so is asked for.
void SelectOutputFile(RunState& state) {
  for (;;) {
    if (state.output_file_name.empty() && AnswersGiven(state)) {
      state.output_file_name = kDefaultOutputFileName;
    }
    if (state.output_file_name.empty()) AskForOutputName(state);
    if (state.output_file_name.empty()) continue;
    if (!IsSameFile(state, state.output_file_name, *state.input_file)) break;
    ShowRefusal(state, "Output file \"" + state.output_file_name + "\" is the input file");
    if (AnswersGiven(state)) {
      throw end::RunEnd::IoError(end::IoError::Own(end::ErrorKind::kOutputIsInput),
                                 "create " + state.output_file_name);
    }
    state.output_file_name.clear();
  }
  state.output_file.Create(state.files, state.output_file_name, &state.display);
}

void SelectOldFile(RunState& state) {
  if (state.old_file_name.empty()) TakeNameOrAsk(state, kOldFilePrompt, state.old_file_name);
  state.old_file = OpenAskingAgain(state, kOldFilePrompt, state.old_file_name);
}

// Its name never comes from the command line's names: it is asked for, or
// given by an option.
void SelectQthFile(RunState& state) {
  if (AnswersGiven(state)) {
    state.qth_file_name =
        state.options.qth_file ? *state.options.qth_file : DefaultName(state, kQthPrompt);
    // As the question leaves it: the screen is cleared in this colour next.
    state.console.SetTextColour(kPromptColour);
  } else {
    AskForName(state, kQthPrompt, state.qth_file_name);
  }
  state.qth_file = OpenAskingAgain(state, kQthPrompt, state.qth_file_name);
}

// One of the header's name lines: the label, then the name.
void ShowHeaderLine(console::Console& console, int row, std::string_view label,
                    const std::string& name) {
  console.MoveCursor(console::kHeaderColumn, row);
  console.SetTextColour(kHeaderLabelColour);
  console.Write(label);
  console.SetTextColour(kHeaderNameColour);
  console.WriteLine(name);
}

void ShowHeader(RunState& state) {
  console::Console& console = state.console;
  console.WriteLine();
  console::ShowTitle(console);
  ShowHeaderLine(console, console::kInputNameRow, "Input file = ", state.input_file_name);
  ShowHeaderLine(console, console::kOutputNameRow, "Output file = ", state.output_file_name);
  ShowHeaderLine(console, console::kOldNameRow, "Old Keplerian file = ", state.old_file_name);
  state.display.ShowFreeSlots(state.free_slots);
  console::RestoreWindowState(console, state.areas.prompt_panel);
}

}  // namespace

void CaptureCommandLine(RunState& state) {
  std::string* names[] = {&state.input_file_name, &state.output_file_name, &state.old_file_name};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    *names[i] = i < state.options.names.size() ? state.options.names[i] : std::string();
  }
  state.input_from_standard_input = state.input_file_name == "-";
}

void SelectFiles(RunState& state) {
  SelectInputFile(state);
  SelectOutputFile(state);
  SelectOldFile(state);
  SelectQthFile(state);
  ShowHeader(state);
}

}  // namespace solvarra::run
