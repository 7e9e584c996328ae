#include "run/run_driver.h"

#include <string>
#include <string_view>

#include "epoch/epoch_rebase.h"
#include "keplerian/carry_forward.h"
#include "keplerian/keplerian_file.h"
#include "readers/format_detection.h"
#include "readers/input_format.h"
#include "run/file_selection.h"
#include "text/text_operations.h"

namespace solvarra::run {

namespace {

using keplerian::RunMode;
using readers::InputFormat;

// A question answered with one key. Any other key brings the hint, and the
// key is read again after it.
struct KeyQuestion {
  std::string_view prompt;
  std::string_view answers;  // the keys it takes, upper case
  std::string_view hint;
  bool hint_ends_line;  // false: the key is read right after the hint
};

constexpr KeyQuestion kModeQuestion{
    "Update old file or Reload with new satellites or Quit? (U/R/Q)?", "RUQ",
    "Enter a U to update the file or an R to reload all satellites ", false};

// Reads one key unechoed and returns it upper-cased.
char ReadAnswerKey(console::Console& console) {
  return text::UpperCase(static_cast<char>(console.ReadKey()));
}

bool IsAnswerIn(std::string_view answers, char key) {
  return key != 0 && answers.find(key) != std::string_view::npos;
}

// Asks at the cursor, with a line break after every key read; returns the
// answer, one of the question's keys. An answer `given` on the command line
// is taken as if its key had been pressed: the question is written, nothing
// is read.
char AskKeyQuestion(console::Console& console, const KeyQuestion& question,
                    std::optional<char> given = std::nullopt) {
  console.Write(question.prompt);
  char key = given ? *given : ReadAnswerKey(console);
  console.WriteLine();
  while (!IsAnswerIn(question.answers, key)) {
    if (question.hint_ends_line) {
      console.WriteLine(question.hint);
    } else {
      console.Write(question.hint);
    }
    key = ReadAnswerKey(console);
    console.WriteLine();
  }
  return key;
}

// Asks what to do; Q ends the run at once.
RunMode AskModeQuestion(console::Console& console, std::optional<RunMode> given) {
  std::optional<char> key_given;
  if (given) key_given = *given == RunMode::kUpdate ? 'U' : 'R';
  char key = AskKeyQuestion(console, kModeQuestion, key_given);
  if (key == 'Q') throw end::RunEnd::Quit();
  return key == 'U' ? RunMode::kUpdate : RunMode::kReload;
}

// The article in front of a letter's name: "an" where the name begins with a
// vowel sound ("an N", "an A"), else "a" ("a U").
std::string_view ArticleFor(char letter) {
  return std::string_view("AEFHILMNORSX").find(letter) != std::string_view::npos ? "an" : "a";
}

// "NASA or AMSAT format? (N/A)", from the table of formats.
std::string FormatPrompt() {
  std::string words;
  std::string keys;
  for (const readers::InputFormatEntry& format : readers::kInputFormats) {
    if (!keys.empty()) {
      words += " or ";
      keys += '/';
    }
    words += format.word;
    keys += format.answer_key;
  }
  return words + " format? (" + keys + ")";
}

// "Enter an N for NASA format or an A for AMSAT format", from the same table.
std::string FormatHint() {
  std::string hint = "Enter ";
  for (const readers::InputFormatEntry& format : readers::kInputFormats) {
    if (&format != &readers::kInputFormats.front()) hint += " or ";
    hint += ArticleFor(format.answer_key);
    hint += ' ';
    hint += format.answer_key;
    hint += " for ";
    hint += format.word;
    hint += " format";
  }
  return hint;
}

// Asks for the input format; the hint ends its line.
InputFormat AskFormatQuestion(console::Console& console, std::optional<InputFormat> given) {
  std::string answers;
  for (const readers::InputFormatEntry& format : readers::kInputFormats) {
    answers += format.answer_key;
  }
  std::string prompt = FormatPrompt();
  std::string hint = FormatHint();
  std::optional<char> key_given;
  if (given) key_given = readers::EntryOf(*given).answer_key;
  char key = AskKeyQuestion(console, {prompt, answers, hint, true}, key_given);
  return readers::kInputFormats[answers.find(key)].format;
}

// The format the command line gives, or finds from the input's first
// element set; nothing when it asks, or finds none.
std::optional<InputFormat> GivenFormat(RunState& state) {
  if (state.options.format) return state.options.format;
  if (!state.options.detect_format) return std::nullopt;
  std::optional<InputFormat> found =
      readers::DetectInputFormat(*state.input_file, &state.detection_limit_reached);
  if (!found) state.no_element_sets = true;
  return found.value_or(InputFormat::kNasa);
}

// The questions wait in the MessageArea; the PromptPanel is active after.
void AskQuestions(RunState& state) {
  console::DrawIn(state.console, state.areas.message, [&] {
    state.run_mode = AskModeQuestion(state.console, state.options.mode);
    state.input_format = AskFormatQuestion(state.console, GivenFormat(state));
  });
}

// A run whose options answer its questions fails on an input with no element
// set of its format: an empty or broken download must not pass for an
// update. (Asked by hand, the run ends as it always has: nothing refreshed.)
void FailWithoutElementSets(RunState& state) {
  state.display.ShowInvalidData("No element sets found in " + state.input_file_name);
  // Past the bytes that detection looks at, the sets may still come: the
  // format named with -f reads the whole input.
  if (state.detection_limit_reached) {
    state.display.ShowInvalidData(
        "Only its first " + std::to_string(readers::kDetectionBytes / 1024) + " KiB looked at:");
    state.display.ShowInvalidData("give -f to read it all");
  }
  throw end::RunEnd::DataFailure();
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
  if (state.no_element_sets) FailWithoutElementSets(state);
  readers::Conversion conversion{state.slot_table, state.output_file, state.display,
                                 state.free_slots, state.qth_year,    state.run_mode};
  readers::EntryOf(state.input_format).convert(*state.input_file, conversion);
  state.display.ShowHeldNames();
  if (state.options.AnswersGiven() && conversion.sets_found == 0) FailWithoutElementSets(state);
}

void ShowClosingMessage(RunState& state) {
  console::RestoreWindowState(state.console, state.areas.message);
  state.console.ClearWindow();
  state.console.Write("Satellites in " + std::string(console::kRefreshedColourWord) +
                      " have been updated from ");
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
  if (state.run_mode == RunMode::kUpdate) {
    state.free_slots = keplerian::CarryForwardSlots(state.slot_table, state.free_slots,
                                                    state.display, state.output_file);
  }
  WriteFillerRecords(state);
  // The closing message tells of a new file that is in place, so it comes
  // only once the file is; from then on the run ends as the success it is.
  state.output_file.Commit();
  state.console.PassPointOfNoReturn();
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
