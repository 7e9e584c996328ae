// Turns the bytes a terminal sends for key presses into the PC's key codes:
// a key with a character gives that byte, a key without one (cursor, editing
// and function keys) gives a zero byte followed by its scan code. The decoder
// does no I/O: bytes go in through Add, the end of a short wait through
// Timeout, and keys come out through TakeKey.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace solvarra::platform {

class KeyDecoder {
 public:
  // Feeds one byte read from the terminal.
  void Add(std::uint8_t byte);

  // Tells the decoder that no byte followed within the short wait: a lone Esc
  // becomes the Esc key, an unfinished escape sequence is dropped.
  void Timeout();

  // True while the bytes so far may be the start of an escape sequence, so
  // the caller should wait briefly for more and call Timeout if none come.
  bool AwaitingMore() const { return state_ != State::kGround; }

  // The next decoded key byte, if any.
  std::optional<std::uint8_t> TakeKey();

  // Drops the decoded keys not yet taken and any unfinished sequence.
  void Clear();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction };

  void AddInGround(std::uint8_t byte);
  void AddInEscape(std::uint8_t byte);
  void AddInSequence(std::uint8_t byte);
  void AddInLinuxFunction(std::uint8_t byte);
  void FinishSequence(std::uint8_t final_byte);
  void EmitScanCode(std::uint8_t scan_code);

  State state_ = State::kGround;
  std::string parameters_;  // bytes between the introducer and the final byte
  std::deque<std::uint8_t> keys_;
};

}  // namespace solvarra::platform
