// Finding an input's format from its first element set, for a run told to
// find it (--format=auto).
#pragma once

#include <optional>

#include "readers/input_format.h"
#include "text/text_file.h"

namespace solvarra::readers {

// The format of the input's first element set: AMSAT at a line that holds
// the label "Satellite: ", as the AMSAT reader finds its blocks; NASA at a
// name line followed by a line 1 and a line 2. Nothing when the input holds
// no element set. What was read is read again by the reader that follows
// (the input is looked ahead in, so a pipe is read once).
std::optional<InputFormat> DetectInputFormat(text::TextReader& input);

}  // namespace solvarra::readers
