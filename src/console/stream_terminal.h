// The terminal of a run without a window (a cron job, a scheduled task, a
// pipe from a script): keys from a stream, nothing drawn while the run goes
// on, and the final screen written as text, once.
//
// CR or LF is Enter, and a CR LF pair (a script written with CR LF line
// ends) is Enter once; Ctrl-C and the end of the stream end the keys, as a
// break.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/stream_device.h"
#include "console/terminal.h"

namespace solvarra::console {

class StreamTerminal final : public Terminal {
 public:
  // Keys from `device`'s input; the final screen's lines end with `line_end`
  // (CR LF where the system's text files end their lines so).
  explicit StreamTerminal(std::unique_ptr<StreamDevice> device, std::string_view line_end = "\n");
  StreamTerminal(const StreamTerminal&) = delete;
  StreamTerminal& operator=(const StreamTerminal&) = delete;

  std::optional<std::uint8_t> ReadKey() override;
  // Nothing is drawn while the run goes on.
  void Present(const Screen&, FrameTiming) override {}
  // The signal's or control event's end when one came, else a break once the
  // keys have ended.
  EndRequest PendingEnd() override;
  // The keys are read unbuffered, one at a time, so none wait here.
  void DiscardPendingKeys() override {}
  // Writes the screen as 25 lines of text, once, unless it is omitted.
  void Finish(const Screen& screen) override;
  void OmitFinalScreen() override { screen_omitted_ = true; }

 private:
  // The key that `byte` gives, or nothing: the LF of a CR LF pair, or a
  // Ctrl-C, which ends the keys.
  std::optional<std::uint8_t> KeyOf(std::uint8_t byte);

  std::unique_ptr<StreamDevice> device_;
  std::string line_end_;
  bool keys_ended_ = false;
  bool last_was_carriage_return_ = false;
  bool finished_ = false;
  bool screen_omitted_ = false;
};

}  // namespace solvarra::console
