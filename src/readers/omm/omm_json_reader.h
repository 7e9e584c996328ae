// The OMM reader for JSON: an array of objects whose keys are the message's
// field names (other keys are passed over), or one such object alone. A
// value is a number or a string; a number's text is kept as written, so that
// its digits, not a binary approximation of them, reach the record.
#pragma once

#include "readers/omm/omm_set.h"
#include "text/text_file.h"

namespace solvarra::readers {

// Reads the input as it streams in, handing `sink` each object as it closes,
// and stops once the sink takes no more. Each message's place is the line
// its object begins on, or its count among the objects of a document's first
// line. A document that is no well-formed JSON ("line 1:19: JSON syntax
// error"), that is cut short, or whose value is no object where one belongs,
// fails through the sink with its line; so does a token (a string, key or
// number, a run of blanks) longer than 64 KiB, found before the parser holds
// it, and nesting deeper than a message needs. A field that holds an array,
// an object or a truth value fails as the message's bad field ("object 3:
// bad EPOCH"), as does a field named twice in one object ("object 3:
// NORAD_CAT_ID given twice"). A null value leaves its field out. A Ctrl-Z
// where blanks may stand ends the input: after the document, what follows
// it is not read.
void ReadOmmJson(text::TextReader& input, OmmSetSink& sink);

}  // namespace solvarra::readers
