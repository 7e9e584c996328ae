// The run's view on the screen's fixed areas. The file questions run down the
// full screen below the title, the one-key questions and the closing message
// stand in the MessageArea, and the conversion writes in the PromptPanel;
// everything else it shows is drawn in its own area, coming back to the
// PromptPanel where it was.
//
// An update lists every satellite of the input in the PromptPanel, and most
// of those names scroll away at once: a large update lists tens of thousands
// between two frames. So once the panel is full, the names are kept back, and
// only the last panel's worth of them is written when anything else is
// drawn, a file is waited on or read, a break or signal arrives, or the
// conversion ends. The cells come out as if each had been written at once:
// with the cursor at the start of the panel's bottom row, a panel's height
// of names scrolls everything before them away.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/areas.h"
#include "console/line_input.h"
#include "report/run_view.h"
#include "text/short_string.h"

namespace solvarra::console {

class ScreenDisplay final : public report::RunView {
 public:
  ScreenDisplay(Console& console, Areas& areas) : console_(console), areas_(areas) {}

  // The whole screen is the window after, in the normal attribute, the
  // cursor on the row of the first question.
  void ShowTitle() override;
  // The prompt in the prompt colour, the typed name in the answer colour;
  // after a question that offers a default the prompt colour is current
  // again.
  report::TypedLine AskForName(std::string_view prompt, bool offers_default) override;
  // In the error colour.
  void ShowRefusal(std::string_view why) override;
  // Each name after its label on its own row; the file questions' screen is
  // cleared in the colour they leave, the prompt colour.
  void ShowHeader(std::string_view input, std::string_view output, std::string_view old_file,
                  int free_slots) override;
  // The old file's name on the file name row; comes back to the active window.
  void ShowOldFileName(std::string_view name) override;
  // The input and output names on the file name row, in the file name
  // colour; a later name covers an earlier one where they meet. Comes back
  // as above.
  void ShowInputAndOutputNames(std::string_view input, std::string_view output) override;
  // On the MessageArea's first row, cleared, in its colours; the area is as
  // it was after EndDownloadProgress.
  void ShowDownloadProgress(std::uint64_t received, std::optional<std::uint64_t> total) override;
  void EndDownloadProgress() override;
  // In the MessageArea, after what stands there.
  void ShowInputNote(std::string_view line) override;
  // At the MessageArea's top-left corner, in its colours.
  void ShowQthYearError(std::string_view line) override;
  void ShowNotText(std::string_view line) override;
  // The MessageArea is made active as it was left; EndQuestions comes back
  // to the area that was active before and clears it. Nothing is kept back
  // while the questions stand: BeginQuestions writes what was.
  void BeginQuestions() override;
  void EndQuestions() override;
  void ShowAnsweredQuestion(std::string_view question) override;
  char AskKey(std::string_view text, bool text_ends_line) override;
  void EndConversion() override { ShowHeldNames(); }
  void PassPointOfNoReturn() override { console_.PassPointOfNoReturn(); }
  // In the MessageArea, cleared first; "yellow" is the refreshed colour.
  void ShowClosingMessage(std::string_view input) override;
  void CompleteScreenAtEnd() noexcept override { ShowHeldNamesAtEnd(); }

  void ListOldSatellite(std::string_view name) override;
  // Asks "Include satellite NAME? " in the prompt colour (the name without
  // its trailing blanks) and echoes the key in the answer colour; the
  // PromptPanel stays active, in the prompt colour.
  bool AskToInclude(std::string_view name) override;
  // Lists the name's first 40 characters; the PromptPanel stays active.
  void ListInputSatellite(const text::ShortString& name) override;
  // In the prompt colour, where the questions follow one another.
  void ShowNotOffered(std::string_view line) override;
  void HighlightSlot(int slot, std::string_view name) override;
  // In the UpdatedColumn, one row per name even when a long one wraps.
  void ListUpdatedSatellite(std::string_view name) override;
  void ListCarriedSatellite(std::string_view name) override;
  // "Satellites remaining = " in the header label colour and the count in the
  // answer colour on the free-slot row, leaving no trace of a longer count;
  // comes back to the active window.
  void ShowFreeSlots(int count) override;
  void ShowInvalidData(std::string_view line) override;
  void ShowDataError(std::string_view line) override;
  std::string LastIncludeQuestion() const override;
  const std::string& DataFailureText() const override { return data_failure_text_; }

  // Writes the names that ListInputSatellite kept back.
  void ShowHeldNames();
  // The same as the run ends, without showing the screen or looking for an
  // end: the final frame shows them. Never throws.
  void ShowHeldNamesAtEnd() noexcept;
  // The files' waits: before a wait, and when an end has arrived, the names
  // kept back come first, so that the screen shown while waiting, and a "^C"
  // written at the cursor, come after them. Every few reads they are written
  // too, so that a long run keeps drawing frames.
  void BeforeWait() override {
    ShowHeldNames();
    console_.BeforeWait();
  }
  void AfterWait() override {
    if (++reads_ % kReadsBetweenShows == 0 || console_.EndRequested()) ShowHeldNames();
    console_.AfterWait();
  }
  // In the MessageArea, cleared first, and cleared again once the lock
  // came, for the questions that follow there.
  void BeforeLockWait(std::string_view file) override;
  void AfterLockWait() override;
  std::optional<std::chrono::milliseconds> LockWaitLimit() const override {
    return lock_wait_limit_;
  }
  // How long a wait for another run's lock may last (RunConfig).
  void LimitLockWaits(std::optional<std::chrono::milliseconds> limit) { lock_wait_limit_ = limit; }

 private:
  // The one way in for every drawing but that of the names kept back: they
  // are written first, so that what is drawn comes after them, as it would
  // had each name been written at once.
  template <typename Draw>
  void AfterHeldNames(Draw&& draw) {
    ShowHeldNames();
    draw();
  }
  // Draws in another area and comes back.
  template <typename Draw>
  void Visit(WindowState& area, Draw&& draw) {
    AfterHeldNames([&] { DrawIn(console_, area, std::forward<Draw>(draw)); });
  }
  // The conversion's own area: drawn in where it was left, and left active.
  // Mostly nothing else was drawn meanwhile, and the restore is passed over.
  template <typename Draw>
  void ContinueInPromptPanel(Draw&& draw) {
    if (!IsActive(console_, areas_.prompt_panel)) RestoreWindowState(console_, areas_.prompt_panel);
    draw();
    SaveWindowState(console_, areas_.prompt_panel);
  }
  void ShowHeaderLine(int row, std::string_view label, std::string_view name);
  void ListInUpdatedColumn(std::string_view name);
  void KeepDataFailureLine(std::string_view line);
  // Whether names may be kept back: the panel's cursor is at the start of its
  // bottom row, so every further line scrolls it.
  bool MayHoldNames() const;

  static constexpr std::size_t kPanelRows = kPromptPanelLayout.bottom - kPromptPanelLayout.top + 1;
  static constexpr unsigned kReadsBetweenShows = 8;  // some 128 KiB of input
  // The names to write, in order: the last panel's worth of those kept back.
  std::size_t HeldLines(std::array<std::string_view, kPanelRows>& lines);

  Console& console_;
  Areas& areas_;
  LineRecall line_recall_;        // the file questions' line input, for the whole run
  WindowState before_questions_;  // the area the one-key questions come back to
  std::array<text::ShortString, kPanelRows> held_names_;  // the last ones kept back, a ring
  std::size_t held_count_ = 0;                            // kept back since the last written
  unsigned reads_ = 0;
  std::optional<std::chrono::milliseconds> lock_wait_limit_;
  int updated_row_ = 1;  // the UpdatedColumn's next row
  std::string data_failure_text_;
  bool download_shown_ = false;   // the MessageArea shows a download's progress
  text::ShortString asked_name_;  // the satellite AskToInclude asked about last
};

}  // namespace solvarra::console
