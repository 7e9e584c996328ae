// The OMM messages of a KVN file: "KEY = value" lines, each message opened by
// its "CCSDS_OMM_VERS = ..." line. A value may be followed by its unit in
// square brackets ("51.6310 [deg]"). COMMENT lines, blank lines and the
// block markers of later versions (META_START, DATA_STOP ...) are passed
// over, as are keys that name no field of the message.
#pragma once

#include "readers/omm/omm_set.h"
#include "text/text_file.h"

namespace solvarra::readers {

// Hands `sink` every message, its place "line N" of its CCSDS_OMM_VERS line,
// until the input ends or the sink takes no more. A line that is none of the
// above, a key before the first CCSDS_OMM_VERS line, or a line longer than
// 64 KiB is bad data.
void ReadOmmKvn(text::TextReader& input, OmmSetSink& sink);

namespace plain {

// The same reading with each line's end and "=" found by a scan of the line
// alone, rather than from the marks of the 64-byte blocks the line lies in:
// the twin that the tests hold ReadOmmKvn against.
void ReadOmmKvn(text::TextReader& input, OmmSetSink& sink);

}  // namespace plain

namespace sse2 {

// The same reading with the blocks marked by the build's compares (SSE2, or
// the plain twin), never the wider ones that ReadOmmKvn takes where the
// processor has them: the tests hold all three readings equal.
void ReadOmmKvn(text::TextReader& input, OmmSetSink& sink);

}  // namespace sse2
}  // namespace solvarra::readers
