// The OMM messages of a CSV file: a header line of field names, then one row
// per message. Columns are found by their names, in any order, and columns
// of other names are passed over. Quoting is RFC 4180's (a value in double
// quotes may hold commas, line ends and doubled quotes); lines end in CR LF,
// LF or CR; a UTF-8 byte-order mark may open the file. Blank lines are
// passed over.
#pragma once

#include "readers/omm/omm_set.h"
#include "text/text_file.h"

namespace solvarra::readers {

// Hands `sink` every row as a message whose place is "line N", the line the
// row begins on, until the input ends or the sink takes no more. A row with
// fewer or more values than the header, a quote in an unquoted value, text
// after a closing quote, a quote left open at the end, or a value longer than
// 64 KiB is bad data.
void ReadOmmCsv(text::TextReader& input, OmmSetSink& sink);

namespace plain {

// The same, every byte taken one by one: the twin that the tests hold
// ReadOmmCsv's index of the rows without quotes against.
void ReadOmmCsv(text::TextReader& input, OmmSetSink& sink);

}  // namespace plain

}  // namespace solvarra::readers
