// The run's display on the screen's fixed areas. The conversion writes in the
// PromptPanel; everything else it shows is drawn in its own area, coming back
// to the PromptPanel where it was.
#pragma once

#include <string_view>

#include "console/areas.h"
#include "console/display.h"

namespace solvarra::console {

class ScreenDisplay final : public Display {
 public:
  ScreenDisplay(Console& console, Areas& areas) : console_(console), areas_(areas) {}

  // The old file's name on the file name row; comes back to the active window.
  void ShowOldFileName(std::string_view name);
  // The input and output names on the file name row, in bright white; a later
  // name covers an earlier one where they meet. Comes back as above.
  void ShowInputAndOutputNames(std::string_view input, std::string_view output);

  void ListOldSatellite(std::string_view name) override;
  // Asks "Include satellite NAME? " in cyan (the name without its trailing
  // blanks) and echoes the key in yellow; the PromptPanel stays active.
  bool AskToInclude(std::string_view name) override;
  // Lists the name's first 40 characters; the PromptPanel stays active.
  void ListInputSatellite(std::string_view name) override;
  void HighlightSlot(int slot, std::string_view name) override;
  // In the UpdatedColumn, one row per name even when a long one wraps.
  void ListUpdatedSatellite(std::string_view name) override;
  void ListCarriedSatellite(std::string_view name) override;
  // "Satellites remaining = " and the count on the free-slot row, leaving no
  // trace of a longer count; comes back to the active window.
  void ShowFreeSlots(int count) override;
  void ShowInvalidData(std::string_view line) override;
  void ShowDataError(std::string_view line) override;

 private:
  // The conversion's own area: drawn in where it was left, and left active.
  // Mostly nothing else was drawn meanwhile, and the restore is passed over.
  template <typename Draw>
  void ContinueInPromptPanel(Draw&& draw) {
    if (!IsActive(console_, areas_.prompt_panel)) RestoreWindowState(console_, areas_.prompt_panel);
    draw();
    SaveWindowState(console_, areas_.prompt_panel);
  }
  void ListInUpdatedColumn(std::string_view name);

  Console& console_;
  Areas& areas_;
  int updated_row_ = 1;  // the UpdatedColumn's next row
};

}  // namespace solvarra::console
