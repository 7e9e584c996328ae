// The controlling terminal as the device that console::ScreenTerminal draws
// on: it draws on /dev/tty and reads its keys there, so that standard input
// stays free for the element-set input. Its frames are ANSI bytes
// (FrameRenderer), its keys decoded from what the terminal sends
// (KeyDecoder), its resizes and job control the signals'.
#pragma once

#include <memory>

#include "console/terminal_device.h"

namespace solvarra::platform {

// Opens the controlling terminal, puts it in raw mode and installs the run's
// signal handlers; empty when the process has no controlling terminal.
// Throws end::RunEnd when the terminal refuses the set-up.
std::unique_ptr<console::TerminalDevice> OpenTtyDevice();

}  // namespace solvarra::platform
