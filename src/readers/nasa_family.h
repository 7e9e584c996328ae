// The NASA family of element-set inputs: two-line sets with name lines, and
// the OMM encodings in which the same sets are published now. Which one an
// input holds is told from its first bytes.
#pragma once

#include "readers/satellite_record.h"
#include "text/text_file.h"

namespace solvarra::readers {

enum class NasaEncoding {
  kTwoLine,
  kOmmCsv,   // a first line that holds NORAD_CAT_ID, the header
  kOmmJson,  // "[" or "{" first
  kOmmXml,   // "<" first, unless it opens a web page (<html, <!DOCTYPE html)
  kOmmKvn,   // "CCSDS_OMM_VERS" first
  // The main source's answers of one line instead of element sets.
  kNoGpData,
  kGpDataNotUpdated,
};

// The encoding of the input; what was read is read again (the input is
// looked ahead in). Two-line sets when its first line is followed by a line
// 1 and a line 2 (lines that begin with "1 " and "2 "), whatever that first
// line holds; else the first bytes after blank lines and a UTF-8 byte-order
// mark tell, and two-line sets when they tell none of the others.
NasaEncoding DetectNasaEncoding(text::TextReader& input);

// Reads the input in the encoding it holds and writes the records it takes:
// the NASA answer to the format question. The source's one-line answers are
// shown as such, in red, and end the run as a failure found in the data.
void ConvertNasaFamily(text::TextReader& input, Conversion& conversion);

}  // namespace solvarra::readers
