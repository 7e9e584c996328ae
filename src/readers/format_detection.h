// Finding an input's format from its first element set, for a run told to
// find it (--format=auto).
#pragma once

#include <optional>

#include "readers/input_format.h"
#include "readers/nasa_family.h"
#include "text/text_file.h"

namespace solvarra::readers {

// How far the first set is looked for, blank lines not counted.
inline constexpr std::size_t kDetectionBytes = 256 * 1024;

// What the search found: the format, and for the NASA family the encoding
// it was told by, which the conversion then takes instead of telling it
// again (ConvertNasaEncoding).
struct FoundFormat {
  InputFormat format;
  NasaEncoding nasa_encoding = NasaEncoding::kTwoLine;
};

// The format of the input's first element set: NASA for an input that opens
// as an OMM encoding does, or with one of the source's one-line answers;
// else AMSAT at a line that holds the label "Satellite: ", as the AMSAT
// reader finds its blocks, and NASA at a name line followed by a line 1 and
// a line 2. Nothing when the input holds no element set within its first
// kDetectionBytes after blank lines; `limit_reached` then tells whether the
// limit stopped the search. Blank lines at the start are passed over; what
// was read after them is read again by the reader that follows (the input is
// looked ahead in, so a pipe is read once).
std::optional<FoundFormat> DetectInputFormat(text::TextReader& input,
                                             bool* limit_reached = nullptr);

}  // namespace solvarra::readers
