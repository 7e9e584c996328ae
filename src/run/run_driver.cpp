#include "run/run_driver.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "epoch/element_age.h"
#include "epoch/epoch_rebase.h"
#include "keplerian/carry_forward.h"
#include "keplerian/keplerian_file.h"
#include "readers/format_detection.h"
#include "readers/input_format.h"
#include "run/file_selection.h"
#include "text/parse_real.h"
#include "text/single_byte_source.h"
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

bool IsAnswerIn(std::string_view answers, char key) {
  return key != 0 && answers.find(key) != std::string_view::npos;
}

// Asks; returns the answer, one of the question's keys. A key is taken
// upper-cased. An answer `given` on the command line is taken as if its key
// had been pressed: the question is written, nothing is read.
char AskKeyQuestion(report::RunView& view, const KeyQuestion& question,
                    std::optional<char> given = std::nullopt) {
  char key = 0;
  if (given) {
    view.ShowAnsweredQuestion(question.prompt);
    key = *given;
  } else {
    key = text::UpperCase(view.AskKey(question.prompt, false));
  }
  while (!IsAnswerIn(question.answers, key)) {
    key = text::UpperCase(view.AskKey(question.hint, question.hint_ends_line));
  }
  return key;
}

// Asks what to do; Q ends the run at once.
RunMode AskModeQuestion(report::RunView& view, std::optional<RunMode> given) {
  std::optional<char> key_given;
  if (given) key_given = *given == RunMode::kUpdate ? 'U' : 'R';
  char key = AskKeyQuestion(view, kModeQuestion, key_given);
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
InputFormat AskFormatQuestion(report::RunView& view, std::optional<InputFormat> given) {
  std::string answers;
  for (const readers::InputFormatEntry& format : readers::kInputFormats) {
    answers += format.answer_key;
  }
  std::string prompt = FormatPrompt();
  std::string hint = FormatHint();
  std::optional<char> key_given;
  if (given) key_given = readers::EntryOf(*given).answer_key;
  char key = AskKeyQuestion(view, {prompt, answers, hint, true}, key_given);
  return readers::kInputFormats[answers.find(key)].format;
}

// An input searched for its format that holds no element set.
struct NoElementSets {
  bool limit_reached = false;  // the search stopped at the bytes it looks at
};

// The format the command line names, or the one found from the input's first
// element set; nothing when it is asked. A search that finds no set gives
// NASA and tells of it in `none`: the run fails before the conversion.
std::optional<InputFormat> GivenFormat(const RunConfig& config, RunState& state,
                                       std::optional<NoElementSets>& none) {
  if (const InputFormat* named = std::get_if<InputFormat>(&config.format)) return *named;
  if (!std::holds_alternative<FindFormat>(config.format)) return std::nullopt;
  bool limit_reached = false;
  std::optional<InputFormat> found = readers::DetectInputFormat(*state.input_file, &limit_reached);
  if (!found) none = NoElementSets{limit_reached};
  return found.value_or(InputFormat::kNasa);
}

// A question's text, given as it stands or by what gives it once asked.
template <typename Question>
std::string QuestionText(const Question& question) {
  if constexpr (std::is_invocable_v<const Question&>) {
    return question();
  } else {
    return std::string(question);
  }
}

// Without a terminal the keys are what standard input holds. When they end
// before a question of an option run is answered, the command line left it
// open for nobody to answer: that is the usage error it is, told with the
// option that answers it, rather than a break.
template <typename Question, typename Ask>
auto RefuseWhenKeysEnd(const RunConfig& config, Question&& question, std::string_view answered_by,
                       Ask&& ask) {
  try {
    return ask();
  } catch (const end::RunEnd& thrown) {
    if (thrown.kind != end::EndKind::kBreak || config.has_terminal ||
        config.answers == Answers::kTyped) {
      throw;
    }
    throw end::RunEnd::UsageError("no terminal to ask \"" + QuestionText(question) + "\" on; " +
                                  std::string(answered_by));
  }
}

// "give -f nasa, -f amsat or -f auto".
std::string FormatOptions() {
  std::string options = "give";
  for (const readers::InputFormatEntry& format : readers::kInputFormats) {
    options += std::string(&format == &readers::kInputFormats.front() ? " " : ", ") + "-f " +
               std::string(format.name);
  }
  return options + " or -f auto";
}

// Asks the mode and the format, or takes the options' answers; tells of an
// input searched for its format in vain.
std::optional<NoElementSets> AskQuestions(const RunConfig& config, RunState& state) {
  state.view.BeginQuestions();
  state.run_mode = RefuseWhenKeysEnd(config, kModeQuestion.prompt, "give -u",
                                     [&] { return AskModeQuestion(state.view, config.mode); });
  std::optional<NoElementSets> none;
  std::optional<InputFormat> given = GivenFormat(config, state, none);
  state.input_format = RefuseWhenKeysEnd(config, FormatPrompt(), FormatOptions(),
                                         [&] { return AskFormatQuestion(state.view, given); });
  state.view.EndQuestions();
  return none;
}

// A run whose options answer its questions fails on an input with no element
// set of its format: an empty or broken download must not pass for an
// update. (Asked by hand, the run ends as it always has: nothing refreshed.)
void FailWithoutElementSets(RunState& state, NoElementSets none) {
  state.view.ShowInvalidData("No element sets found in " + state.input_file_name);
  // Past the bytes that detection looks at, the sets may still come: the
  // format named with -f reads the whole input.
  if (none.limit_reached) {
    state.view.ShowInvalidData("Only its first " + std::to_string(readers::kDetectionBytes / 1024) +
                               " KiB looked at:");
    state.view.ShowInvalidData("give -f to read it all");
  }
  throw end::RunEnd::DataFailure();
}

void ReadQthYear(RunState& state) {
  std::optional<double> year = epoch::ReadQthYear(*state.qth_file);
  if (!year) {
    constexpr std::string_view kError = "Error converting QTH year";
    state.view.ShowQthYearError(kError);
    throw end::RunEnd::DataFailure(std::string(kError));
  }
  state.qth_year = *year;
}

// Whether the old file is the file the output's name leads to.
bool OldFileIsOutput(const RunState& state) {
  std::optional<text::FileKey> output = state.files.IdentityOf(state.output_file_name);
  return output && output == state.old_file->Identity();
}

// Lists the old file's slots under its name, then shows the other two names.
// A run whose output is its old file takes its turn first, so that another
// such run started meanwhile builds on this one's file rather than both on
// the same old one: the file is then opened again, the one another run left,
// and read under the turn. Otherwise it is read under a shared lock, so that
// another run writing it meanwhile is waited for, and then closed, the lock
// with it, before anything is written: this run may write it over in place
// itself, under an exclusive lock of its own.
void LoadKeplerianFile(const RunConfig& config, RunState& state) {
  state.view.ShowOldFileName(state.old_file_name);
  if (OldFileIsOutput(state) && state.output_file.TakeTurn()) {
    OpenOldFileAgain(config, state);
  } else {
    state.old_file->KeepWritersOut();
  }
  state.slot_table = keplerian::LoadKeplerianFile(*state.old_file, state.view);
  state.old_file.reset();
  state.view.ShowInputAndOutputNames(state.input_file_name, state.output_file_name);
}

// The day counts a run has written from a QTH year left behind are off by
// years: said once the screen is given back, whatever the run's answers.
void WarnOfStaleQthYear(RunState& state, double latest_epoch_year) {
  if (latest_epoch_year < 0) return;
  std::optional<std::string> warning =
      epoch::StaleQthYearWarning(state.qth_year, latest_epoch_year, state.qth_file_name);
  if (warning) state.warnings.push_back(*warning);
}

// Converts the input; gives each record written with its set's epoch.
std::vector<epoch::SlotEpoch> ConvertElements(const RunConfig& config, RunState& state,
                                              std::optional<NoElementSets> none_found) {
  if (none_found) FailWithoutElementSets(state, *none_found);
  readers::Conversion conversion{state.slot_table, state.output_file, state.view,
                                 state.free_slots, state.qth_year,    state.run_mode};
  conversion.qth_file_name = state.qth_file_name;
  auto convert = [&] {
    readers::EntryOf(state.input_format).convert(*state.input_file, conversion);
  };
  // A reload asks about each satellite of the input.
  if (state.run_mode == RunMode::kReload) {
    RefuseWhenKeysEnd(
        config, [&] { return state.view.LastIncludeQuestion(); },
        "pipe a Y or N for each satellite, or give -u", convert);
  } else {
    convert();
  }
  state.view.EndConversion();
  if (config.answers == Answers::kOptions && conversion.sets_found == 0)
    FailWithoutElementSets(state, {});
  WarnOfStaleQthYear(state, conversion.latest_epoch_year);
  return std::move(conversion.written_epochs);
}

// The epochs of the old slots carried forward, from their day counts and the
// QTH year; a slot whose line 3 is no number has none to tell.
std::vector<epoch::SlotEpoch> CarriedEpochs(const RunState& state) {
  std::vector<epoch::SlotEpoch> carried;
  for (int slot : keplerian::SlotsToCarry(state.slot_table, state.free_slots)) {
    text::ShortString day_count = state.slot_table.Line(3, slot);
    text::TrimLeadingBlanks(day_count);
    text::ParsedReal parsed = text::ParseReal(day_count.view());
    if (parsed.error_position != 0) continue;
    std::optional<double> moment = epoch::MomentOfDayCount(state.qth_year, parsed.value);
    if (moment) carried.push_back({std::string(state.slot_table.Line(1, slot).view()), *moment});
  }
  return carried;
}

// Elements that stay in the file while their satellite left the source's
// group grow old unseen: said once the screen is given back.
void WarnOfElementAge(RunState& state, std::vector<epoch::SlotEpoch> slots) {
  if (!state.today) return;
  std::optional<std::string> warning = epoch::ElementAgeWarning(
      std::move(slots), keplerian::kSlotsPerFile - state.free_slots, *state.today);
  if (warning) state.warnings.push_back(*warning);
}

// FreeSlots + 1 filler records complete the new file to 15 records.
void WriteFillerRecords(RunState& state) {
  for (int count = state.free_slots; count >= 0; --count) {
    keplerian::WriteFillerRecord(state.output_file);
  }
}

void RunSteps(const RunConfig& config, RunState& state) {
  state.view.ShowTitle();
  SelectFiles(config, state);
  ReadQthYear(state);
  LoadKeplerianFile(config, state);
  std::optional<NoElementSets> none_found = AskQuestions(config, state);
  std::vector<epoch::SlotEpoch> slot_epochs = ConvertElements(config, state, none_found);
  if (state.run_mode == RunMode::kUpdate) {
    std::vector<epoch::SlotEpoch> carried = CarriedEpochs(state);
    slot_epochs.insert(slot_epochs.end(), carried.begin(), carried.end());
    state.free_slots = keplerian::CarryForwardSlots(state.slot_table, state.free_slots, state.view,
                                                    state.output_file);
  }
  WarnOfElementAge(state, std::move(slot_epochs));
  WriteFillerRecords(state);
  // The closing message tells of a new file that is in place, so it comes
  // only once the file is; from then on the run ends as the success it is.
  state.output_file.Commit();
  state.view.PassPointOfNoReturn();
  state.view.ShowClosingMessage(state.input_file_name);
  if (!state.input_note.empty()) state.view.ShowInputNote(state.input_note);
}

// A file read that is not the program's text ends the run as bad data,
// wherever the reading stood, and says so in red.
void RunStepsOverText(const RunConfig& config, RunState& state) {
  try {
    RunSteps(config, state);
  } catch (const text::NotSingleByteText& refused) {
    state.view.ShowNotText(refused.message);
    throw end::RunEnd::DataFailure(refused.message);
  }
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

end::RunEnd RunSession(const RunConfig& config, RunState& state) {
  end::RunEnd run_end = end::RunEnd::Normal();
  state.screen_view.LimitLockWaits(config.lock_wait_limit);
  try {
    RunStepsOverText(config, state);
  } catch (const end::RunEnd& thrown) {
    run_end = thrown;
    // A read that failed, for one, ends the run with names still kept back.
    state.view.CompleteScreenAtEnd();
  } catch (const std::bad_alloc&) {
    // Whatever asked for the memory has let go of it on the way here, so the
    // report can be made.
    run_end = end::RunEnd::IoError(state.files.OutOfMemoryError(), "allocate memory");
    state.view.CompleteScreenAtEnd();
  }
  // A failure found in the data said why on the screen; the end carries it.
  if (run_end.kind == end::EndKind::kDataFailure && run_end.reason.empty())
    run_end.reason = state.view.DataFailureText();
  return CloseRunFiles(state, run_end);
}

}  // namespace solvarra::run
