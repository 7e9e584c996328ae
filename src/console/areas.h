// The screen's layout, named once: the fixed areas the run writes in, the
// rows and columns of the header, and the title banner.
//
// Screen columns and rows are 1-based. The areas overlap and are not
// layered: whatever is written later shows.
#pragma once

#include "console/console.h"
#include "console/window_state.h"

namespace solvarra::console {

inline constexpr std::string_view kProgramVersion = SOLVARRA_VERSION;

struct AreaLayout {
  int left, top, right, bottom;
  int text_colour;  // on blue
};

inline constexpr AreaLayout kFullScreenLayout{1, 1, 80, 25, kCyan};
// The old file's name, then whatever of it wraps below.
inline constexpr AreaLayout kFileNameRowLayout{1, 7, 80, 25, kWhite};
inline constexpr AreaLayout kListLayout{1, 8, 80, 25, kCyan};
inline constexpr AreaLayout kUpdatedColumnLayout{65, 8, 80, 25, kYellow};
inline constexpr AreaLayout kPromptPanelLayout{25, 8, 60, 20, kYellow};
inline constexpr AreaLayout kMessageLayout{10, 22, 80, 25, kYellow};

// Positions on the full screen.
inline constexpr int kTitleColumn = 19;  // the banner, on row 1
inline constexpr int kHeaderColumn = 20;
inline constexpr int kInputNameRow = 2;
inline constexpr int kOutputNameRow = 3;
inline constexpr int kOldNameRow = 4;
inline constexpr int kQuestionsRow = 4;  // the file selection's first question
inline constexpr int kFreeSlotsRow = 5;
inline constexpr int kFreeSlotsCountColumn = 42;
inline constexpr int kFileNameRow = kFileNameRowLayout.top;
inline constexpr int kInputNameColumn = 28;
inline constexpr int kOutputNameColumn = kUpdatedColumnLayout.left;

struct Areas {
  WindowState full_screen;
  WindowState file_name_row;
  WindowState list;
  WindowState updated_column;
  WindowState prompt_panel;
  WindowState message;
};

// Sets up every area; afterwards the whole screen is the window, cyan on
// blue, cursor at column 1, row 1.
void SetUpAreas(Console& console, Areas& areas);

// Clears the active window in the current attribute and writes the banner on
// row 1 in light cyan on blue; leaves the normal attribute current and the
// cursor at column 1 of the row of the first question.
void ShowTitle(Console& console);

}  // namespace solvarra::console
