// Choosing and opening the run's four files: names from the command line or
// asked for, the files to be read asked for again until they open, and the
// header that shows the chosen names.
#pragma once

#include "run/run_state.h"

namespace solvarra::run {

inline constexpr std::string_view kDefaultOutputFileName = "KEPC.NEW";
inline constexpr std::string_view kDefaultOldFileName = "KEPC.DAT";
inline constexpr std::string_view kDefaultQthFileName = "qthc.dat";

// Takes the input, output and old Keplerian file names from the first three
// command-line words, each whole.
void CaptureCommandLine(RunState& state);

// Asks for every missing name, opens the input, old Keplerian and QTH files
// (asking again while one does not open), creates the output file and shows
// the header and the free-slot count. Leaves the PromptPanel active. An empty
// input name reads standard input, unless that is the terminal; a directory
// does not open.
void SelectFiles(RunState& state);

}  // namespace solvarra::run
