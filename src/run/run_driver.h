// The run from start to end: screen set-up, the questions, the conversion and
// the closing message. Every end of the run comes back as an end::RunEnd.
#pragma once

#include "end/run_end.h"
#include "run/run_config.h"
#include "run/run_state.h"

namespace solvarra::run {

// Runs one session by the choices over the state, puts the new file in place or drops it as
// the end requires, closes every file of the run and returns how the run
// ended. Never throws an end::RunEnd; the caller restores the terminal,
// reports the end and returns its exit status.
end::RunEnd RunSession(const RunConfig& config, RunState& state);

}  // namespace solvarra::run
