// The fixed screen areas, the title banner and the free-slot display.
//
// Screen columns and rows below are 1-based. The areas overlap and are not
// layered: whatever is written later shows.
//   FullScreenArea  columns  1-80, rows  1-25, cyan on blue
//   ListArea        columns  1-80, rows  8-25, cyan on blue
//   UpdatedColumn   columns 65-80, rows  8-25, yellow on blue
//   PromptPanel     columns 25-60, rows  8-20, yellow on blue
//   MessageArea     columns 10-80, rows 22-25, yellow on blue
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/window_state.h"

namespace solvarra::console {

inline constexpr std::string_view kProgramVersion = "2.4";

struct Areas {
  WindowState full_screen;
  WindowState list;
  WindowState updated_column;
  WindowState prompt_panel;
  WindowState message;
  WindowState saved;  // scratch: the area that was active before a temporary switch
};

// Sets up every area in the order MessageArea, UpdatedColumn, FullScreenArea,
// ListArea, PromptPanel, FullScreenArea; afterwards the whole screen is the
// window, cyan on blue, cursor at column 1, row 1.
void SetUpAreas(Console& console, Areas& areas);

// Clears the active window in the current attribute and writes the banner on
// row 1 from column 19 in light cyan on blue; leaves the normal attribute
// current and the cursor at column 1, row 4.
void ShowTitle(Console& console);

// Shows "Satellites remaining = " and the count on row 5; leaves the
// PromptPanel active whatever was active before.
void ShowFreeSlots(Console& console, const Areas& areas, std::int16_t count);

}  // namespace solvarra::console
