// What the two element-set readers share: taking a chosen satellite, the
// epoch line and the retained lines of the record they write.
//
// A record's 17 lines are written one by one, interleaved with the reading of
// the input, so a failure part-way leaves the lines before it in the file.
#pragma once

#include <string_view>

#include "run/run_state.h"

namespace solvarra::readers {

// For a satellite that ShouldIncludeSatellite accepted: lowers FreeSlots and
// shows it, then finds the old slot it refreshes. The PromptPanel stays
// active with its cursor where it was.
void TakeSatellite(run::RunState& state);

// Converts the epoch text (YYDDD.DDDDDDDD) into EpochValue, rebases it
// against the QTH year and writes record line 3. A text that is not a number
// writes "Error in epoch date" in the current colour and ends the run.
void WriteEpochLine(run::RunState& state, std::string_view epoch_text);

// Writes record lines 11 to 13, taken from the matched old slot or defaults.
void WriteRetainedLinesBeforeRevolution(run::RunState& state);
// Writes record lines 15 to 17, taken from the matched old slot or defaults.
void WriteRetainedLinesAfterRevolution(run::RunState& state);

}  // namespace solvarra::readers
