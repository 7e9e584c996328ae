#include "console/screen_display.h"

#include <string>

#include "text/short_string.h"
#include "text/text_operations.h"
#include "text/url_text.h"

namespace solvarra::console {

static_assert(report::kDataMessageWidth ==
              static_cast<std::size_t>(kPromptPanelLayout.right - kPromptPanelLayout.left + 1));

namespace {

constexpr std::size_t kListedNameLength = 40;
constexpr std::size_t kNamesBetweenEndChecks = 32;
// The columns an input address has after "Input file = " in the header, and
// on the file name row before the output's name (one blank between).
constexpr std::size_t kHeaderInputWidth = kScreenColumns - kHeaderColumn - 13 + 1;
constexpr std::size_t kListInputWidth = kOutputNameColumn - kInputNameColumn - 1;
// The closing message's words around the input's name.
constexpr std::string_view kClosingStart = "Satellites in ";
constexpr std::string_view kClosingMiddle = " have been updated from ";
// The columns an address has in the closing message: the message keeps to
// two rows of the message area, so that the download's note and its line
// end fit below it and nothing scrolls out of the area.
constexpr std::size_t kMessageColumns = kMessageLayout.right - kMessageLayout.left + 1;
constexpr std::size_t kClosingInputWidth = 2 * kMessageColumns - kClosingStart.size() -
                                           kRefreshedColourWord.size() - kClosingMiddle.size() - 1;

// An address longer than its place is shown shortened in its middle; the
// reason lines give it whole. A file name stands as it is.
std::string ShownInputName(std::string_view input, std::size_t width) {
  return text::IsUrl(input) ? text::ShortenInMiddle(input, width) : std::string(input);
}

}  // namespace

void ScreenDisplay::ShowTitle() {
  SetUpAreas(console_, areas_);
  console::ShowTitle(console_);
}

report::TypedLine ScreenDisplay::AskForName(std::string_view prompt, bool offers_default) {
  ConsoleLine line;
  AfterHeldNames([&] {
    console_.SetTextColour(kPromptColour);
    console_.Write(prompt);
    console_.SetTextColour(kAnswerColour);
    line = ReadConsoleLine(console_, line_recall_);
    if (offers_default) console_.SetTextColour(kPromptColour);
  });
  return {std::move(line.text), line.cut};
}

void ScreenDisplay::ShowRefusal(std::string_view why) {
  AfterHeldNames([&] {
    console_.SetTextColour(kErrorColour);
    console_.WriteLine(why);
  });
}

void ScreenDisplay::ShowHeaderLine(int row, std::string_view label, std::string_view name) {
  console_.MoveCursor(kHeaderColumn, row);
  console_.SetTextColour(kHeaderLabelColour);
  console_.Write(label);
  console_.SetTextColour(kHeaderNameColour);
  console_.WriteLine(name);
}

void ScreenDisplay::ShowHeader(std::string_view input, std::string_view output,
                               std::string_view old_file, int free_slots) {
  AfterHeldNames([&] {
    console_.SetTextColour(kPromptColour);
    console_.WriteLine();
    console::ShowTitle(console_);
    ShowHeaderLine(kInputNameRow, "Input file = ", ShownInputName(input, kHeaderInputWidth));
    ShowHeaderLine(kOutputNameRow, "Output file = ", output);
    ShowHeaderLine(kOldNameRow, "Old Keplerian file = ", old_file);
  });
  ShowFreeSlots(free_slots);
  RestoreWindowState(console_, areas_.prompt_panel);
}

void ScreenDisplay::ShowDownloadProgress(std::uint64_t received,
                                         std::optional<std::uint64_t> total) {
  std::string line = "Downloading: " + std::to_string(received) + " bytes";
  if (total && *total > 0) {
    line += " of " + std::to_string(*total) + " (" + std::to_string(received * 100 / *total) + "%)";
  }
  download_shown_ = true;
  Visit(areas_.message, [&] {
    console_.ClearWindow();
    console_.WriteLine(line);
  });
}

void ScreenDisplay::EndDownloadProgress() {
  if (!download_shown_) return;
  download_shown_ = false;
  // The questions that follow begin at the area's top, as without a download.
  Visit(areas_.message, [&] { console_.ClearWindow(); });
}

void ScreenDisplay::ShowInputNote(std::string_view line) {
  Visit(areas_.message, [&] { console_.WriteLine(line); });
}

void ScreenDisplay::ShowQthYearError(std::string_view line) {
  AfterHeldNames([&] {
    RestoreWindowState(console_, areas_.message);
    console_.WriteLine(line);
  });
}

void ScreenDisplay::ShowNotText(std::string_view line) {
  KeepDataFailureLine(line);
  AfterHeldNames([&] {
    RestoreWindowState(console_, areas_.message);
    console_.SetTextColour(kErrorColour);
    console_.WriteLine(line);
  });
}

void ScreenDisplay::BeginQuestions() {
  AfterHeldNames([&] {
    SaveWindowState(console_, before_questions_);
    RestoreWindowState(console_, areas_.message);
  });
}

void ScreenDisplay::EndQuestions() {
  SaveWindowState(console_, areas_.message);
  RestoreWindowState(console_, before_questions_);
  console_.ClearWindow();
}

void ScreenDisplay::ShowAnsweredQuestion(std::string_view question) {
  console_.Write(question);
  console_.WriteLine();
}

char ScreenDisplay::AskKey(std::string_view text, bool text_ends_line) {
  if (text_ends_line) {
    console_.WriteLine(text);
  } else {
    console_.Write(text);
  }
  auto key = static_cast<char>(console_.ReadKey());
  console_.WriteLine();
  return key;
}

void ScreenDisplay::ShowClosingMessage(std::string_view input) {
  AfterHeldNames([&] {
    RestoreWindowState(console_, areas_.message);
    console_.ClearWindow();
    console_.Write(std::string(kClosingStart) + std::string(kRefreshedColourWord) +
                   std::string(kClosingMiddle));
    console_.WriteLine(ShownInputName(input, kClosingInputWidth));
  });
}

void ScreenDisplay::BeforeLockWait(std::string_view file) {
  Visit(areas_.message, [&] {
    console_.ClearWindow();
    console_.Write("Waiting for another run to finish with ");
    console_.Write(file);
  });
}

void ScreenDisplay::AfterLockWait() {
  Visit(areas_.message, [&] { console_.ClearWindow(); });
}

void ScreenDisplay::ShowOldFileName(std::string_view name) {
  Visit(areas_.file_name_row, [&] { console_.WriteLine(name); });
}

void ScreenDisplay::ShowInputAndOutputNames(std::string_view input, std::string_view output) {
  Visit(areas_.full_screen, [&] {
    std::string shown_input = ShownInputName(input, kListInputWidth);
    for (auto [column, name] : {std::pair{kOutputNameColumn, output},
                                {kInputNameColumn, std::string_view(shown_input)}}) {
      console_.MoveCursor(column, kFileNameRow);
      console_.HighVideo();
      console_.SetTextColour(kFileNameColour);
      console_.WriteLine(name);
    }
  });
}

void ScreenDisplay::ListOldSatellite(std::string_view name) {
  Visit(areas_.list, [&] { console_.WriteLine(name); });
}

bool ScreenDisplay::AskToInclude(std::string_view name) {
  // Put together without an allocation: a reload asks thousands of times.
  constexpr std::string_view kAsk = "Include satellite ";
  constexpr std::string_view kMark = "? ";
  std::array<char, kAsk.size() + text::kShortStringCapacity + kMark.size()> question;
  text::ShortString shown(name);
  text::TrimTrailingBlanks(shown);
  asked_name_ = shown;
  std::size_t length = 0;
  for (std::string_view part : {kAsk, shown.view(), kMark}) {
    part.copy(question.data() + length, part.size());
    length += part.size();
  }
  char key = 0;
  AfterHeldNames([&] {
    ContinueInPromptPanel([&] {
      console_.SetTextColour(kPromptColour);
      console_.Write(std::string_view(question.data(), length));
      console_.SetTextColour(kAnswerColour);
      key = static_cast<char>(console_.ReadKey());
      console_.WriteLine(std::string_view(&key, 1));
      console_.SetTextColour(kPromptColour);
    });
  });
  return text::UpperCase(key) == 'Y';
}

void ScreenDisplay::ShowNotOffered(std::string_view line) {
  AfterHeldNames([&] {
    ContinueInPromptPanel([&] {
      console_.SetTextColour(kPromptColour);
      console_.WriteLine(line);
    });
  });
}

void ScreenDisplay::ListInputSatellite(const text::ShortString& name) {
  std::string_view listed = name.view().substr(0, kListedNameLength);
  // A control character moves the cursor or rings the bell: such a name is
  // written at once, as is every name while the panel is not yet full.
  bool has_control_character = name.HasByteBelow(listed.size(), kControlCharacterLimit) &&
                               FindControlCharacter(listed) < listed.size();
  if (has_control_character || (held_count_ == 0 && !MayHoldNames())) {
    AfterHeldNames([&] { ContinueInPromptPanel([&] { console_.WriteLine(listed); }); });
    return;
  }
  // The whole name, copied in one fixed move; it is cut when written.
  held_names_[held_count_ % kPanelRows] = name;
  ++held_count_;
  // A break or signal ends the run after the name it came with, give or take
  // a few: names come a few hundred nanoseconds apart.
  if (held_count_ % kNamesBetweenEndChecks == 0 && console_.EndRequested()) {
    ShowHeldNames();
    console_.CheckForEnd();
  }
}

bool ScreenDisplay::MayHoldNames() const {
  const WindowState& panel = areas_.prompt_panel;
  return panel.cursor_column == 1 && panel.cursor_row == kPanelRows;
}

std::size_t ScreenDisplay::HeldLines(std::array<std::string_view, kPanelRows>& lines) {
  std::size_t count = held_count_;
  held_count_ = 0;  // an end thrown while they are written must not write them twice
  // Before the last panel's worth, every name scrolls away again.
  std::size_t first = count > kPanelRows ? count - kPanelRows : 0;
  std::size_t line_count = 0;
  for (std::size_t i = first; i < count; ++i) {
    lines[line_count++] = held_names_[i % kPanelRows].view().substr(0, kListedNameLength);
  }
  return line_count;
}

void ScreenDisplay::ShowHeldNames() {
  if (held_count_ == 0) return;
  std::array<std::string_view, kPanelRows> lines;
  std::size_t line_count = HeldLines(lines);
  ContinueInPromptPanel([&] { console_.WriteLines({lines.data(), line_count}); });
}

void ScreenDisplay::ShowHeldNamesAtEnd() noexcept {
  if (held_count_ == 0) return;
  std::array<std::string_view, kPanelRows> lines;
  std::size_t line_count = HeldLines(lines);
  // Only the screen model: nothing here may throw while the end unwinds.
  ContinueInPromptPanel([&] {
    Screen& screen = console_.screen();
    for (std::size_t i = 0; i < line_count; ++i) {
      screen.WriteText(lines[i]);
      screen.WriteLineBreak();
    }
  });
}

void ScreenDisplay::HighlightSlot(int slot, std::string_view name) {
  Visit(areas_.list, [&] {
    console_.MoveCursor(1, slot);
    console_.SetTextColour(kRefreshedColour);
    console_.WriteLine(name);
    console_.SetTextColour(kListLayout.text_colour);
  });
}

void ScreenDisplay::ListUpdatedSatellite(std::string_view name) {
  Visit(areas_.updated_column, [&] { ListInUpdatedColumn(name); });
}

void ScreenDisplay::ListCarriedSatellite(std::string_view name) {
  Visit(areas_.updated_column, [&] {
    console_.SetTextColour(kCarriedColour);
    ListInUpdatedColumn(name);
  });
}

void ScreenDisplay::ListInUpdatedColumn(std::string_view name) {
  console_.MoveCursor(1, updated_row_);
  console_.WriteLine(name);
  ++updated_row_;
}

void ScreenDisplay::ShowFreeSlots(int count) {
  Visit(areas_.full_screen, [&] {
    console_.SetTextColour(kHeaderLabelColour);
    console_.MoveCursor(kFreeSlotsCountColumn, kFreeSlotsRow);
    console_.Write("     ");
    console_.MoveCursor(kHeaderColumn, kFreeSlotsRow);
    console_.Write("Satellites remaining = ");
    console_.SetTextColour(kAnswerColour);
    console_.Write(std::to_string(count));
  });
}

std::string ScreenDisplay::LastIncludeQuestion() const {
  return "Include satellite " + std::string(asked_name_.view()) + "?";
}

void ScreenDisplay::KeepDataFailureLine(std::string_view line) {
  // A line that ends in a colon runs on into the next one.
  if (!data_failure_text_.empty())
    data_failure_text_ += data_failure_text_.ends_with(':') ? " " : "; ";
  data_failure_text_ += line;
}

void ScreenDisplay::ShowInvalidData(std::string_view line) {
  KeepDataFailureLine(line);
  AfterHeldNames([&] {
    console_.SetTextColour(kErrorColour);
    console_.WriteLine(line);
  });
}

void ScreenDisplay::ShowDataError(std::string_view line) {
  KeepDataFailureLine(line);
  AfterHeldNames([&] { console_.WriteLine(line); });
}

}  // namespace solvarra::console
