// The OMM reader for XML, the CCSDS NDM/XML layout: an <ndm> element holding
// <omm> elements, or one <omm> alone as the document. Within an <omm> each
// element named after a field (OBJECT_NAME in <metadata>, EPOCH in
// <meanElements>, NORAD_CAT_ID in <tleParameters>, ...) holds that field's
// value as text; the other elements (the header, <userDefinedParameters>)
// are passed over.
#pragma once

#include "readers/omm/omm_set.h"
#include "text/text_file.h"

namespace solvarra::readers {

// Reads the input as it streams in, handing `sink` each <omm> as it closes,
// and stops once the sink takes no more. A value loses the blanks and line
// ends around it. Each message's place is the line its <omm> begins on, or
// its count among those of a document's first line. A document that is no
// well-formed XML fails through the sink with the parser's line and column
// ("line 3:19: mismatched tag"), one cut short or whose root is neither
// <ndm> nor <omm> with its line; so does a token (a tag, a comment, a text)
// longer than 64 KiB, found before the parser holds it whole, and more
// than 10,000 distinct names ("line 1: too many XML names"). A field
// element that holds an element fails as the message's bad field ("line 40:
// bad EPOCH"), as does a field given twice in one <omm> ("line 40: EPOCH
// given twice"). A Ctrl-Z ends the input: after the document, what follows
// it is not read; within it, the document is cut short.
void ReadOmmXml(text::TextReader& input, OmmSetSink& sink);

}  // namespace solvarra::readers
