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

// The lines of a set given whole, written only when its record is: most sets
// of an update are not taken, and their values are then never needed.
class GivenSetLines {
 public:
  virtual ~GivenSetLines() = default;
  // Writes the whole of line 1, which begins as the start that
  // ConvertNasaSet was given, and line 2. May end the run on bad data.
  virtual void WriteLines(text::ShortString& line1, text::ShortString& line2) = 0;
};

// Converts one set given whole, exactly as ConvertNasaElements converts a set
// it has read with these lines, once it has taken `name_line` for a name line
// while a slot was free. `line1_start` holds line 1 through its catalog
// number and classification (column 8), which decide whether the set is
// taken; `lines` writes the rest when its record needs it. The same line
// tests end the run on bad lines.
void ConvertNasaSet(Conversion& conversion, const text::ShortString& name_line,
                    const text::ShortString& line1_start, GivenSetLines& lines);

// A name line starts with anything but "1", "2" or a blank. An empty line
// has no first character and is dropped like a line of blanks.
inline bool StartsNameLine(char first) { return first != '1' && first != '2' && first != ' '; }
inline bool IsNasaNameLine(const text::ShortString& line) {
  return !line.empty() && StartsNameLine(line[0]);
}

}  // namespace solvarra::readers
