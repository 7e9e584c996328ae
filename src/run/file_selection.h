// Choosing and opening the run's four files: names from the command line or
// asked for, the files to be read asked for again until they open, and the
// header that shows the chosen names.
#pragma once

#include "run/run_config.h"
#include "run/run_state.h"

namespace solvarra::run {

inline constexpr std::string_view kDefaultOutputFileName = "KEPC.NEW";
inline constexpr std::string_view kDefaultOldFileName = "KEPC.DAT";
inline constexpr std::string_view kDefaultQthFileName = "qthc.dat";
// The QTH file's default where only this name is there: the name the prompt
// offers.
inline constexpr std::string_view kOtherQthFileName = "QTHC.DAT";

// Takes the names the command line gives, asks for every missing one, opens
// the input, old Keplerian and QTH files (asking again while one does not
// open), creates the output file and shows the header and the free-slot
// count. Leaves the conversion's panel active. An empty
// input name reads standard input, unless that is the terminal; a directory
// or a terminal does not open. Each refusal is a red line, and the question
// comes again:
// - an output name that leads to the input file (standard input included),
//   or that lost keys at the line input's limit;
// - a QTH file that is the output file.
// The old Keplerian file may be the output: that updates it in place. An
// open that fails for want of descriptors or memory ends the run with the
// I/O error (location "open NAME").
void SelectFiles(const RunConfig& config, RunState& state);

// Opens the old file again under its name, as another run may have put a
// new file there since it was opened; refused as at its selection.
void OpenOldFileAgain(const RunConfig& config, RunState& state);

}  // namespace solvarra::run
