// What a terminal without a window needs of the system: the keys' stream
// read a byte at a time, the final screen's text written to another stream,
// and the ends that signals or control events bring. Each platform's
// standard input and output stand behind it with their system calls alone;
// the key rule and the final text are StreamTerminal's.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/terminal.h"

namespace solvarra::console {

// What one read of the keys' stream gave.
struct StreamRead {
  enum class Kind {
    kByte,         // `byte` was read
    kEnd,          // the stream has no more bytes
    kInterrupted,  // a signal or a control event cut the wait short
  };
  Kind kind = Kind::kEnd;
  std::uint8_t byte = 0;
};

class StreamDevice {
 public:
  virtual ~StreamDevice() = default;

  // Reads one byte, waiting for it: the rest of the stream is not ours to
  // take. Throws end::RunEnd when the system refuses the read.
  virtual StreamRead ReadByte() = 0;
  // A break or termination that arrived and was not yet acted on.
  virtual EndRequest PendingEnd() = 0;
  // Writes all of `text` to the output stream. Throws end::RunEnd when the
  // system refuses the write.
  virtual void Write(std::string_view text) = 0;
  // Gives back the handling of signals or control events taken for the run.
  virtual void Release() noexcept = 0;
};

}  // namespace solvarra::console
