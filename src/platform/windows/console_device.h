// The Windows console as the device that console::ScreenTerminal draws on:
// the 80x25 screen drawn with the console's cell API in the top-left 80x25
// cells of its window, keys read as input events, so that standard input
// stays free for the element sets.
//
// A frame writes the rows that changed since the last one, each run of them
// with one WriteConsoleOutputW; a cell is the screen model's character,
// through the CP437 table, and its attribute byte, whose colour bits are the
// console's. The console's modes, cursor size and visibility are taken at
// the opening and given back at every end, with the final screen left as
// drawn and the cursor on the row below it.
#pragma once

#include <memory>

#include "console/terminal_device.h"

namespace solvarra::platform {

// Whether a console is at hand: standard input or standard output is the
// console. With both elsewhere the run is a script's (Task Scheduler, a
// redirected batch job), and the console, if any, has nobody at it.
bool ConsoleAtHand();

// Opens the process's console when one is at hand and takes its modes for
// the run; empty without one. Throws end::RunEnd when the console refuses
// the set-up.
std::unique_ptr<console::TerminalDevice> OpenConsoleDevice();

}  // namespace solvarra::platform
