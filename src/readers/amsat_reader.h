// The AMSAT reader: blocks of 12 labelled lines, each found by its
// "Satellite: " line, with header and footer text around them skipped.
#pragma once

#include "run/run_state.h"

namespace solvarra::readers {

// Reads InputFile to its end, or until no free slot is left, and writes one
// record to OutputFile for every satellite that ShouldIncludeSatellite
// accepts.
void ConvertAmsatElements(run::RunState& state);

}  // namespace solvarra::readers
