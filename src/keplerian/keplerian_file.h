// The Keplerian file: loading the old file's 14 slots into a SlotTable and
// writing the filler record that pads the new file to 15 records.
#pragma once

#include <array>
#include <string_view>

#include "keplerian/slot_table.h"
#include "report/display.h"
#include "text/line_sink.h"
#include "text/text_file.h"

namespace solvarra::keplerian {

// The 17 lines of the filler record, in order.
inline constexpr std::array<std::string_view, kLinesPerRecord> kFillerRecord = {".",
                                                                                ".",
                                                                                "1.000000000",
                                                                                "1.000000000",
                                                                                "2.000000000",
                                                                                "0.010000000",
                                                                                "3.000000000",
                                                                                "4.000000000",
                                                                                "5.0",
                                                                                "6.0",
                                                                                "145.0",
                                                                                "0.0",
                                                                                "180.0",
                                                                                "10000",
                                                                                "000A",
                                                                                "1",
                                                                                "2"};

// Reads exactly the first 238 lines of the old file (trailing blanks
// removed, no slot refreshed yet), lists the 14 names as they come and closes
// the file.
SlotTable LoadKeplerianFile(text::TextReader& old_file, report::Display& display);

// Writes the filler record's 17 lines.
void WriteFillerRecord(text::LineSink& output);

}  // namespace solvarra::keplerian
