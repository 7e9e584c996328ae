// Handles as the device of console::StreamTerminal, for a run without a
// console at hand (Task Scheduler, a batch job with standard input and output
// redirected): keys read from one handle a byte at a time, the final screen's
// text written to another, as on POSIX.
#pragma once

#include <windows.h>

#include <memory>

#include "console/stream_device.h"

namespace solvarra::platform {

// Keys from `input`, the text to `output`; installs the control handler
// until the device is released.
std::unique_ptr<console::StreamDevice> StreamDeviceOf(HANDLE input, HANDLE output);

}  // namespace solvarra::platform
