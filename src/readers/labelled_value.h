// The value lines of the AMSAT element sets: a label ending in a colon and a
// blank (such as "Inclination: "), the value, and possibly a unit word or
// other text after a blank.
#pragma once

#include <optional>
#include <string_view>

#include "report/display.h"
#include "text/line_sink.h"
#include "text/short_string.h"

namespace solvarra::readers {

// The value that follows the first occurrence of `label` in `line`: the text
// after the label without its leading blanks, cut right after its first blank,
// so that a value followed by more text keeps one trailing blank. Text in
// front of the label is no part of the value. Nothing when the line lacks the
// label (the search is exact, the label's blank included).
std::optional<text::ShortString> LabelledValue(std::string_view label, std::string_view line);

// Writes the value of `line` as the next line of the new file. A line
// without the label shows "Error in input data, program aborted" as invalid
// data and ends the run.
void ExtractLabelledValue(report::Display& display, text::LineSink& output, std::string_view label,
                          const text::ShortString& line);

}  // namespace solvarra::readers
