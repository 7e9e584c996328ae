// The OMM reader for JSON: an array of objects whose keys are the message's
// field names (other keys are passed over), or one such object alone. A
// value is a number or a string; a number's text is kept as written, so that
// its digits, not a binary approximation of them, reach the record.
#pragma once

#include "readers/omm_set.h"
#include "text/text_file.h"

namespace solvarra::readers {

// Reads the input as it streams in, handing `sink` each object as it closes,
// and stops once the sink takes no more. A document that is no well-formed
// JSON, that holds no array of objects or no object, or whose field holds an
// array, an object or a truth value, fails through the sink with the line
// (and for a syntax error the column) where it went wrong. A null value
// leaves its field out.
void ReadOmmJson(text::TextReader& input, OmmSetSink& sink);

}  // namespace solvarra::readers
