/*
 * Refuses the input through the sink, reading none of it.
 */
#include "readers/omm_xml_reader.h"

namespace solvarra::readers {

void ReadOmmXml(text::TextReader&, OmmSetSink& sink) {
  sink.FailBadData("OMM XML is not supported yet");
}

}  // namespace solvarra::readers
