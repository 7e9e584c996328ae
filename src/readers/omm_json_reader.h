// The OMM messages of a JSON document.
#pragma once

#include "readers/omm_set.h"
#include "text/text_file.h"

namespace solvarra::readers {

// Hands `sink` every message of the document, in order, until it ends or
// the sink takes no more; a document that is not well formed is bad data.
void ReadOmmJson(text::TextReader& input, OmmSetSink& sink);

}  // namespace solvarra::readers
