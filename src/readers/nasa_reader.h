// The NASA two-line element reader: a name line, then lines 1 and 2 of the
// published format, cut by fixed columns.
#pragma once

#include "run/run_state.h"

namespace solvarra::readers {

// Reads InputFile to its end and writes one record to OutputFile for every
// satellite that ShouldIncludeSatellite accepts, while free slots remain.
// A line 1 that does not begin with "1" or a line 2 that does not begin
// with "2" writes "This isn't valid NASA data - halting" in red and ends the
// run.
void ConvertNasaElements(run::RunState& state);

}  // namespace solvarra::readers
