#include "console/areas.h"

#include <string>

namespace solvarra::console {

namespace {

struct AreaLayout {
  int left, top, right, bottom;
  Colour text_colour;
};

constexpr AreaLayout kFullScreenLayout{1, 1, 80, 25, kCyan};
constexpr AreaLayout kListLayout{1, 8, 80, 25, kCyan};
constexpr AreaLayout kUpdatedColumnLayout{65, 8, 80, 25, kYellow};
constexpr AreaLayout kPromptPanelLayout{25, 8, 60, 20, kYellow};
constexpr AreaLayout kMessageLayout{10, 22, 80, 25, kYellow};

void SetUpArea(Console& console, const AreaLayout& layout, WindowState& area) {
  console.SetWindow(layout.left, layout.top, layout.right, layout.bottom);
  console.SetTextColour(layout.text_colour);
  console.SetBackground(kBlue);
  SaveWindowState(console, area);
}

}  // namespace

void SetUpAreas(Console& console, Areas& areas) {
  SetUpArea(console, kMessageLayout, areas.message);
  SetUpArea(console, kUpdatedColumnLayout, areas.updated_column);
  SetUpArea(console, kFullScreenLayout, areas.full_screen);
  SetUpArea(console, kListLayout, areas.list);
  SetUpArea(console, kPromptPanelLayout, areas.prompt_panel);
  SetUpArea(console, kFullScreenLayout, areas.full_screen);
}

void ShowTitle(Console& console) {
  console.ClearWindow();
  console.SetTextColour(kCyan);
  console.SetBackground(kBlue);
  console.MoveCursor(19, 1);
  console.HighVideo();
  console.Write("The Tessavane Solvarra Program V");
  console.WriteLine(kProgramVersion);
  console.NormalVideo();
  console.MoveCursor(1, 4);
}

void ShowFreeSlots(Console& console, const Areas& areas, std::int16_t count) {
  RestoreWindowState(console, areas.full_screen);
  console.MoveCursor(42, 5);
  console.Write("     ");
  console.MoveCursor(20, 5);
  console.Write("Satellites remaining = ");
  console.SetTextColour(kYellow);
  console.Write(std::to_string(count));
  RestoreWindowState(console, areas.prompt_panel);
}

}  // namespace solvarra::console
