#include "run/file_selection.h"

#include <optional>
#include <string>

#include "end/run_end.h"
#include "run/url_input.h"
#include "text/single_byte_source.h"
#include "text/url_text.h"

namespace solvarra::run {

namespace {

// What differs between the three files that are read.
struct ReadFilePrompt {
  std::string_view prompt;
  std::string_view not_found_label;  // "Input file ", ...
  std::string_view default_name;     // empty: no default, the input file
  bool never_the_output = false;     // refused when it is the output file
  // What the file is to be, for the refusal of one in UTF-16 or with NUL
  // bytes; none for the input, whose UTF-16 text is converted.
  std::optional<std::string_view> text_kind = std::nullopt;
};

constexpr ReadFilePrompt kInputPrompt{"Enter input file name: ", "Input file ", ""};
constexpr ReadFilePrompt kOldFilePrompt{
    "Enter old keplerian file name (default KEPC.DAT): ", "Old Keplerian file ",
    kDefaultOldFileName, false, "a Keplerian file"};
constexpr ReadFilePrompt kQthPrompt{"Enter QTH file name (default QTHC.DAT): ", "QTH file ",
                                    kDefaultQthFileName, true, "a QTH file"};

// The name a default stands for. The QTH prompt offers QTHC.DAT and the
// file is mostly qthc.dat: the default is qthc.dat, or QTHC.DAT when only
// that one is there (on a system whose names differ in case).
std::string DefaultName(const RunState& state, const ReadFilePrompt& prompt) {
  std::string name(prompt.default_name);
  if (name != kDefaultQthFileName || state.files.IdentityOf(name)) return name;
  return state.files.IdentityOf(std::string(kOtherQthFileName)) ? std::string(kOtherQthFileName)
                                                                : name;
}

// Asks for the name; a file with a default takes it for an empty answer.
void AskForName(RunState& state, const ReadFilePrompt& prompt, std::string& name) {
  bool offers_default = !prompt.default_name.empty();
  name = state.view.AskForName(prompt.prompt, offers_default).text;
  if (offers_default && name.empty()) name = DefaultName(state, prompt);
}

// The file's bytes as the program's text: UTF-16 converted or refused,
// binary data refused (text::SingleByteSource).
std::unique_ptr<text::TextReader> TextReaderOf(RunState& state, const ReadFilePrompt& prompt,
                                               std::unique_ptr<text::ByteSource> source,
                                               std::string name) {
  std::optional<std::string> kind;
  if (prompt.text_kind) kind = std::string(*prompt.text_kind);
  auto text = std::make_unique<text::SingleByteSource>(std::move(source), name, std::move(kind));
  return std::make_unique<text::TextReader>(std::move(text), std::move(name), &state.view);
}

// Opens a file to be read; the input file's empty name is standard input,
// and so is its name where `standard_input_named` ("-" on the command line).
// Standard input that is the terminal holds keys, not element sets: reading
// it as the input would wait for ever, unseen. `error` tells why a file did not open.
std::unique_ptr<text::TextReader> OpenForReading(const RunConfig& config, RunState& state,
                                                 const ReadFilePrompt& prompt,
                                                 const std::string& name, bool standard_input_named,
                                                 end::IoError& error) {
  bool is_input = prompt.default_name.empty();
  if (is_input && (name.empty() || standard_input_named)) {
    error = end::IoError::Own(end::ErrorKind::kIsTerminal);
    if (config.standard_input_is_terminal) return nullptr;
    return TextReaderOf(state, prompt, state.files.StandardInput(), "standard input");
  }
  if (is_input && state.downloads && text::IsUrl(name)) {
    FetchedInput fetched = FetchUrlInput(name, *state.downloads, state.view);
    state.input_note = fetched.note;
    return TextReaderOf(state, prompt, std::move(fetched.source), name);
  }
  OpenedFile opened = state.files.OpenForReading(name, &state.view);
  // An open that failed for want of the system's resources (descriptors,
  // memory) would fail again for every name: it ends the run.
  if (opened.lacks_resources) throw end::RunEnd::IoError(opened.error, "open " + name);
  error = opened.error;
  if (!opened.source) return nullptr;
  return TextReaderOf(state, prompt, std::move(opened.source), name);
}

// A name not given: asked for, or where the options answer, the default
// taken as if Enter had been typed.
void TakeNameOrAsk(const RunConfig& config, RunState& state, const ReadFilePrompt& prompt,
                   std::string& name) {
  if (config.answers == Answers::kTyped) return AskForName(state, prompt, name);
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

// Opens the file, asking for another name while it is refused;
// `standard_input_named` tells that the name first tried is the command
// line's "-" (a name typed later is a name). Where the options answer there is nobody to ask: the
// refusal ends the run with the I/O error report: the open's error, or the refusal's own.
std::unique_ptr<text::TextReader> OpenAskingAgain(const RunConfig& config, RunState& state,
                                                  const ReadFilePrompt& prompt, std::string& name,
                                                  bool standard_input_named = false) {
  for (;; standard_input_named = false) {
    end::IoError error;
    std::unique_ptr<text::TextReader> file =
        OpenForReading(config, state, prompt, name, standard_input_named, error);
    std::optional<std::string> refusal = RefusalOf(state, prompt, name, file, error);
    if (!refusal) return file;
    file.reset();
    state.view.ShowRefusal(*refusal);
    if (config.answers == Answers::kOptions) throw end::RunEnd::IoError(error, "open " + name);
    AskForName(state, prompt, name);
  }
}

void SelectInputFile(const RunConfig& config, RunState& state) {
  state.input_file_name = config.input_name;
  if (state.input_file_name.empty()) {
    TakeNameOrAsk(config, state, kInputPrompt, state.input_file_name);
  }
  state.input_file =
      OpenAskingAgain(config, state, kInputPrompt, state.input_file_name, config.input_name == "-");
}

// Asks for the output name; empty gives the default. A name that lost keys
// at the line's limit is refused (the file it names is not the one meant,
// and it would be replaced): the name stays empty.
void AskForOutputName(RunState& state) {
  report::TypedLine line = state.view.AskForName("Enter output file name (default KEPC.NEW): ",
                                                 /*offers_default=*/false);
  if (line.cut) {
    state.view.ShowRefusal("Output file name is longer than " +
                           std::to_string(report::kTypedLineCapacity) + " characters");
    return;
  }
  state.output_file_name = line.text.empty() ? std::string(kDefaultOutputFileName) : line.text;
}

// The output never replaces the input it is read from; a name given on the
// command line that is refused so is asked for.
void SelectOutputFile(const RunConfig& config, RunState& state) {
  state.output_file_name = config.output_name;
  for (;;) {
    if (state.output_file_name.empty() && config.answers == Answers::kOptions) {
      state.output_file_name = kDefaultOutputFileName;
    }
    if (state.output_file_name.empty()) AskForOutputName(state);
    if (state.output_file_name.empty()) continue;
    if (!IsSameFile(state, state.output_file_name, *state.input_file)) break;
    state.view.ShowRefusal("Output file \"" + state.output_file_name + "\" is the input file");
    if (config.answers == Answers::kOptions) {
      throw end::RunEnd::IoError(end::IoError::Own(end::ErrorKind::kOutputIsInput),
                                 "create " + state.output_file_name);
    }
    state.output_file_name.clear();
  }
  state.output_file.Create(state.files, state.output_file_name, &state.view);
}

void SelectOldFile(const RunConfig& config, RunState& state) {
  state.old_file_name = config.old_name;
  if (state.old_file_name.empty()) {
    TakeNameOrAsk(config, state, kOldFilePrompt, state.old_file_name);
  }
  OpenOldFileAgain(config, state);
}

// Its name never comes from the command line's names: it is asked for, or
// given by an option.
void SelectQthFile(const RunConfig& config, RunState& state) {
  if (config.answers == Answers::kOptions) {
    state.qth_file_name = config.qth_name ? *config.qth_name : DefaultName(state, kQthPrompt);
  } else {
    AskForName(state, kQthPrompt, state.qth_file_name);
  }
  state.qth_file = OpenAskingAgain(config, state, kQthPrompt, state.qth_file_name);
}

}  // namespace

void SelectFiles(const RunConfig& config, RunState& state) {
  SelectInputFile(config, state);
  SelectOutputFile(config, state);
  SelectOldFile(config, state);
  SelectQthFile(config, state);
  state.view.ShowHeader(state.input_file_name, state.output_file_name, state.old_file_name,
                        state.free_slots);
}

void OpenOldFileAgain(const RunConfig& config, RunState& state) {
  state.old_file.reset();
  state.old_file = OpenAskingAgain(config, state, kOldFilePrompt, state.old_file_name);
}

}  // namespace solvarra::run
