#include "console/scripted_terminal.h"

namespace solvarra::console {

void ScriptedTerminal::PushKeys(std::string_view keys) {
  for (char c : keys) PushKey(static_cast<std::uint8_t>(c));
}

void ScriptedTerminal::PushKey(std::uint8_t key) {
  script_.push_back({EndRequest::Kind::kNone, key});
}

void ScriptedTerminal::PushBreak() { script_.push_back({EndRequest::Kind::kBreak, 0}); }

void ScriptedTerminal::PushSignal(int signal_number) {
  script_.push_back({EndRequest::Kind::kSignal, signal_number});
}

std::optional<std::uint8_t> ScriptedTerminal::ReadKey() {
  if (script_.empty()) {
    // A run that waits for a key the script does not have would hang; end it
    // as a break and let the test see why.
    ran_out_ = true;
    pending_ = {EndRequest::Kind::kBreak, 0};
    return std::nullopt;
  }
  Event event = script_.front();
  script_.pop_front();
  if (event.kind != EndRequest::Kind::kNone) {
    pending_ = {event.kind, event.value};
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(event.value);
}

void ScriptedTerminal::Present(const Screen&, FrameTiming) {}

}  // namespace solvarra::console
