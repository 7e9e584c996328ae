// The QTH year and the epochs expressed as day counts from its start.
//
// Years are compared as the element sets write them, in two digits (93 for
// 1993, 0 for 2000); the QTH file's fifth line must use the same form.
#pragma once

#include "run/run_end.h"
#include "run/run_state.h"

namespace solvarra::epoch {

// Reads QthYear from line 5 of the QTH file (leading blanks allowed, nothing
// after the number) and closes the file. A line that is not a number writes
// "Error converting QTH year" in the MessageArea and ends the run.
void ReadQthYear(run::RunState& state);

// True when year / 4 has no fractional part; there is no century rule.
bool IsLeapYear(double year);

// Turns `epoch_value` (two-digit year * 1000 + day of the year) into days
// from the start of the QTH year, adding one year's length at most. An epoch
// year earlier than the QTH year writes the two-line message in the active
// window and ends the run.
void RebaseEpoch(run::RunState& state, double qth_year, double& epoch_value);

}  // namespace solvarra::epoch
