// The screen's layout, named once: the colour of each thing the screen
// shows, the fixed areas the run writes in, the rows and columns of the
// header, and the title banner.
//
// Screen columns and rows are 1-based. The areas overlap and are not
// layered: whatever is written later shows.
#pragma once

#include "console/console.h"
#include "console/window_state.h"

namespace solvarra::console {

// The colours by role: the code asks for the role, so that how one thing
// looks is changed here, in one line. The areas stand on the background; the
// file selection's questions and the header's file-name lines stand on
// black, the normal attribute that ShowTitle leaves.
inline constexpr Colour kBackgroundColour = kBlue;
inline constexpr Colour kTitleColour = kCyan;        // the banner, drawn in high video
inline constexpr Colour kHeaderLabelColour = kCyan;  // "Input file = ", "Satellites remaining = "
inline constexpr Colour kHeaderNameColour = kCyan;   // the file name after a header label
inline constexpr Colour kPromptColour = kCyan;       // a file name prompt, "Include satellite"
inline constexpr Colour kAnswerColour = kYellow;     // a typed answer, the free-slot count
// An old slot that the input refreshes, and the names written from the input.
inline constexpr Colour kRefreshedColour = kYellow;
inline constexpr std::string_view kRefreshedColourWord = "yellow";  // named in the closing message
static_assert(kRefreshedColour == kYellow, "the closing message names the refreshed colour");
inline constexpr Colour kCarriedColour = kCyan;    // an old satellite carried forward unchanged
inline constexpr Colour kErrorColour = kRed;       // a refused file name, input that is not data
inline constexpr Colour kFileNameColour = kWhite;  // the three names on the file name row
// The colours the areas write in when nothing else is asked for.
inline constexpr Colour kScreenTextColour = kCyan;
inline constexpr Colour kOldSatelliteColour = kCyan;      // the old slots as listed
inline constexpr Colour kInputSatelliteColour = kYellow;  // the PromptPanel's list of an update
inline constexpr Colour kMessageColour = kYellow;  // the one-key questions, the closing message

struct AreaLayout {
  int left, top, right, bottom;
  int text_colour;  // on kBackgroundColour
};

inline constexpr AreaLayout kFullScreenLayout{1, 1, 80, 25, kScreenTextColour};
// The old file's name, then whatever of it wraps below.
inline constexpr AreaLayout kFileNameRowLayout{1, 7, 80, 25, kFileNameColour};
inline constexpr AreaLayout kListLayout{1, 8, 80, 25, kOldSatelliteColour};
inline constexpr AreaLayout kUpdatedColumnLayout{65, 8, 80, 25, kRefreshedColour};
inline constexpr AreaLayout kPromptPanelLayout{25, 8, 60, 20, kInputSatelliteColour};
inline constexpr AreaLayout kMessageLayout{10, 22, 80, 25, kMessageColour};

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

// Sets up every area; afterwards the whole screen is the window, in its text
// colour on the background, cursor at column 1, row 1.
void SetUpAreas(Console& console, Areas& areas);

// Clears the active window in the current attribute and writes the banner on
// row 1 in the title colour, bright, on the background; leaves the normal
// attribute current and the cursor at column 1 of the row of the first
// question.
void ShowTitle(Console& console);

}  // namespace solvarra::console
