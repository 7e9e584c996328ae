// The run from start to end: screen set-up, the questions, the conversion and
// the closing message. Every end of the run comes back as a RunEnd.
#pragma once

#include "run/run_end.h"
#include "run/run_state.h"

namespace solvarra::run {

// Runs one session over the state, puts the new file in place or drops it as
// the end requires, and returns how the run ended. Never throws a
// RunEnd; the caller closes the files and restores the terminal.
RunEnd RunSession(RunState& state);

// Reads one key unechoed, upper-cases a to z and stores it as AnswerKey.
char ReadAnswerKey(RunState& state);

}  // namespace solvarra::run
