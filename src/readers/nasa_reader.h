// The NASA two-line element reader: a name line, then lines 1 and 2 of the
// published format, cut by fixed columns.
#pragma once

#include "readers/satellite_record.h"
#include "text/short_string.h"
#include "text/text_file.h"

namespace solvarra::readers {

// Reads the input to its end and writes one record for every satellite that
// ShouldIncludeSatellite accepts, while free slots remain. A line 1 that
// does not begin with "1", or a line 2 that does not begin with "2" or is
// shorter than its 68 columns, shows "This isn't valid NASA data - halting"
// and ends the run.
void ConvertNasaElements(text::TextReader& input, Conversion& conversion);

// Converts one set given whole, exactly as ConvertNasaElements converts a set
// it has read with these lines, once it has taken `name_line` for a name line
// while a slot was free. The same line tests end the run on bad lines.
void ConvertNasaSet(Conversion& conversion, const text::ShortString& name_line,
                    const text::ShortString& line1, const text::ShortString& line2);

// A name line starts with anything but "1", "2" or a blank. An empty line
// has no first character and is dropped like a line of blanks.
inline bool IsNasaNameLine(const text::ShortString& line) {
  return !line.empty() && line[0] != '1' && line[0] != '2' && line[0] != ' ';
}

}  // namespace solvarra::readers
