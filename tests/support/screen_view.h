// The screen of an in-process run and the view that draws the run on it,
// built over a terminal as main builds them.
#pragma once

#include "console/areas.h"
#include "console/console.h"
#include "console/screen_display.h"
#include "console/terminal.h"

namespace solvarra::testing {

struct ScreenView {
  explicit ScreenView(console::Terminal& terminal) : console(terminal) {}

  console::Console console;
  console::Areas areas;
  console::ScreenDisplay display{console, areas};
};

}  // namespace solvarra::testing
