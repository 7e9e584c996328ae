// Writing all of a buffer to a descriptor, as the terminals do.
#pragma once

#include <string_view>

namespace solvarra::platform {

// Writes all of `bytes`, going on after partial writes and interruptions.
// Returns 0, or the error number of the failed write. With `yield_to_end`
// a write that a break or termination signal cut short gives up with EINTR,
// so that a terminal that takes no output cannot hold the run's end back.
int WriteAll(int fd, std::string_view bytes, bool yield_to_end = false);

}  // namespace solvarra::platform
