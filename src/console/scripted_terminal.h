// The test double of the terminal: keys come from a script, the screen is read
// straight from the model, and breaks and signals are scripted events.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "console/terminal.h"

namespace solvarra::console {

class ScriptedTerminal : public Terminal {
 public:
  // Queues the bytes of `keys`, each one key press.
  void PushKeys(std::string_view keys);
  void PushKey(std::uint8_t key);
  // Queues a Ctrl-C that arrives when the script reaches it.
  void PushBreak();
  // Queues a termination signal that arrives when the script reaches it.
  void PushSignal(int signal_number);
  // Makes a break arrive right away, as during output between key reads.
  void RequestBreakNow() { pending_ = {EndRequest::Kind::kBreak, 0}; }
  // Makes a termination signal arrive right away.
  void RequestSignalNow(int signal_number) {
    pending_ = {EndRequest::Kind::kSignal, signal_number};
  }

  std::optional<std::uint8_t> ReadKey() override;
  void Present(const Screen&, FrameTiming timing) override;
  EndRequest PendingEnd() override { return pending_; }
  void DiscardPendingKeys() override { script_.clear(); }
  void Finish(const Screen&) override {}

  // True when the run asked for a key after the script was used up.
  bool RanOutOfKeys() const { return ran_out_; }
  std::size_t KeysLeft() const { return script_.size(); }

 private:
  struct Event {
    EndRequest::Kind kind;
    int value;  // the key byte, or the signal number
  };
  std::deque<Event> script_;
  EndRequest pending_;
  bool ran_out_ = false;
};

}  // namespace solvarra::console
