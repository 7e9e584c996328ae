/*
 * Makes each area the console's active window in turn and saves that state, and draws the banner
 * in whichever window is active.
 */
#include "console/areas.h"

#include "end/program_version.h"

namespace solvarra::console {

namespace {

void SetUpArea(Console& console, const AreaLayout& layout, WindowState& area) {
  console.SetWindow(layout.left, layout.top, layout.right, layout.bottom);
  // Colour and background fill separate attribute bits: yellow (14) on blue (1) gives 0x1E.
  console.SetTextColour(layout.text_colour);
  console.SetBackground(kBackgroundColour);
  SaveWindowState(console, area);
}

}  // namespace

void SetUpAreas(Console& console, Areas& areas) {
  SetUpArea(console, kMessageLayout, areas.message);
  SetUpArea(console, kUpdatedColumnLayout, areas.updated_column);
  SetUpArea(console, kFileNameRowLayout, areas.file_name_row);
  SetUpArea(console, kListLayout, areas.list);
  SetUpArea(console, kPromptPanelLayout, areas.prompt_panel);
  // Stays last, since each call leaves its own area as the active window.
  SetUpArea(console, kFullScreenLayout, areas.full_screen);
}

void ShowTitle(Console& console) {
  console.ClearWindow();
  console.SetTextColour(kTitleColour);
  console.SetBackground(kBackgroundColour);
  console.MoveCursor(kTitleColumn, 1);
  // Must follow SetTextColour, which overwrites the intensity bit: 0x13 becomes 0x1B here.
  console.HighVideo();
  console.Write("The Tessavane Solvarra Program V");
  console.WriteLine(end::kProgramVersion);
  console.NormalVideo();
  console.MoveCursor(1, kQuestionsRow);
}

}  // namespace solvarra::console
