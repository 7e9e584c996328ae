// Writing the new bytes over the existing file itself, where a new file
// could not be the same file: under an exclusive lock, so that no other run
// reads or writes the file meanwhile, the file's bytes are read, the new
// ones written over them from the start, the file cut to their length and
// synced. It is never cut before its last new byte is written, and when any
// step fails, the bytes read are written back and synced before the failure
// is reported: the file holds the one or the other whole. A file that may
// not be read is written over all the same, without that way back.
#pragma once

#include <string_view>

#include "platform/posix/output_descriptor.h"

namespace solvarra::platform {

// Writes `bytes` over the file open on `file` (read and write, or write
// alone) and closes it; `locked` when the run holds the file's exclusive
// lock already (on another descriptor, which a lock of this one would wait
// for). Throws the I/O error, or the end a break or signal asked for before
// the first byte was written; the end then tells when writing the earlier
// bytes back failed too.
void WriteOverInPlace(OutputDescriptor& file, std::string_view bytes, bool locked = false);

}  // namespace solvarra::platform
