// The Keplerian file: loading the old file's 14 slots into the SlotTable and
// writing the filler record that pads the new file to 15 records.
#pragma once

#include "run/output_file.h"
#include "run/run_state.h"

namespace solvarra::keplerian {

// The 17 lines of the filler record, in order.
inline constexpr std::array<std::string_view, kLinesPerRecord> kFillerRecord = {
    ".", ".", "1.000000000", "1.000000000", "2.000000000", "0.010000000", "3.000000000",
    "4.000000000", "5.0", "6.0", "145.0", "0.0", "180.0", "10000", "000A", "1", "2"};

// Reads exactly the first 238 lines of the old file into the SlotTable
// (trailing blanks removed, every flag "N"), lists the 14 names in the
// ListArea, shows the three file names on row 7 and closes the old file.
// Leaves the PromptPanel active.
void LoadKeplerianFile(run::RunState& state);

// Writes the filler record's 17 lines.
void WriteFillerRecord(run::OutputFile& output);

}  // namespace solvarra::keplerian
