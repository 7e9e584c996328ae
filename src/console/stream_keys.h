// Keys from a stream of bytes, for a run without a terminal: CR or LF is
// Enter, and a CR LF pair (a script written with CR LF line ends) is Enter
// once; Ctrl-C and the end of the stream end the keys, as a break.
#pragma once

#include <cstdint>
#include <optional>

#include "console/control_keys.h"
#include "console/terminal.h"

namespace solvarra::console {

class StreamKeys {
 public:
  // The key that `byte` gives, or nothing: the LF of a CR LF pair, or a
  // Ctrl-C, which ends the keys.
  std::optional<std::uint8_t> Take(std::uint8_t byte) {
    if (byte == kCtrlC) {
      End();
      return std::nullopt;
    }
    bool after_carriage_return = last_was_carriage_return_;
    last_was_carriage_return_ = byte == '\r';
    if (byte == '\n' && after_carriage_return) return std::nullopt;
    if (byte == '\r' || byte == '\n') return kEnter;
    return byte;
  }
  // The stream has no more bytes.
  void End() { ended_ = true; }
  // The end the run is to take: the signal's or control event's when one
  // came, else a break once the keys have ended.
  EndRequest PendingEnd(EndRequest from_signals) const {
    if (from_signals.kind == EndRequest::Kind::kNone && ended_)
      return {EndRequest::Kind::kBreak, 0};
    return from_signals;
  }

 private:
  bool ended_ = false;
  bool last_was_carriage_return_ = false;
};

}  // namespace solvarra::console
