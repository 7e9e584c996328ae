// Descriptors as the device of console::StreamTerminal, for a run without a
// controlling terminal (a cron job, a pipe from a script): keys read from one
// descriptor a byte at a time, the final screen's text written to another.
#pragma once

#include <memory>

#include "console/stream_device.h"

namespace solvarra::platform {

// Keys from `input_fd`, the text to `output_fd`; installs the run's signal
// handlers, without job control, until the device is released.
std::unique_ptr<console::StreamDevice> StreamDeviceOf(int input_fd, int output_fd);

}  // namespace solvarra::platform
