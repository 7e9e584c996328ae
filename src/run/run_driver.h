// The run from start to end: screen set-up, the questions, the conversion and
// the closing message. Every end of the run comes back as an end::RunEnd.
#pragma once

#include "end/run_end.h"
#include "run/run_state.h"

namespace solvarra::run {

// Runs one session over the state, puts the new file in place or drops it as
// the end requires, and returns how the run ended. Never throws an
// end::RunEnd; the caller closes the files and restores the terminal.
end::RunEnd RunSession(RunState& state);

}  // namespace solvarra::run
