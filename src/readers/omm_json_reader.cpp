/*
 * Fails the run through the sink, reading none of the input.
 */
#include "readers/omm_json_reader.h"

namespace solvarra::readers {

void ReadOmmJson(text::TextReader&, OmmSetSink& sink) {
  sink.FailBadData("OMM JSON is not supported yet");
}

}  // namespace solvarra::readers
