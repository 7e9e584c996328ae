// The OMM reader for XML, the CCSDS NDM/XML layout: an <ndm> element holding
// <omm> elements, or one <omm> alone as the document. Within an <omm> each
// element named after a field (OBJECT_NAME in <metadata>, EPOCH in
// <meanElements>, NORAD_CAT_ID in <tleParameters>, ...) holds that field's
// value as text; the other elements (the header, <userDefinedParameters>)
// are passed over.
#pragma once

#include "readers/omm_set.h"
#include "text/text_file.h"

namespace solvarra::readers {

// Reads the input as it streams in, handing `sink` each <omm> as it closes,
// and stops once the sink takes no more. A value loses the blanks and line
// ends around it. A document that is no well-formed XML, whose root is
// neither <ndm> nor <omm>, or whose field element holds an element, fails
// through the sink with the line (and for a syntax error the column) where
// it went wrong.
void ReadOmmXml(text::TextReader& input, OmmSetSink& sink);

}  // namespace solvarra::readers
