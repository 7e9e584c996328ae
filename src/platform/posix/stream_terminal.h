// The terminal of a run without a controlling one (a cron job, a pipe from a
// script): keys from standard input, the final screen as text on standard
// output.
#pragma once

#include <cstdint>
#include <optional>

#include "console/stream_keys.h"
#include "console/terminal.h"
#include "platform/posix/signals.h"

namespace solvarra::platform {

using console::EndRequest;
using console::FrameTiming;
using console::Screen;

class StreamTerminal final : public console::Terminal {
 public:
  // Keys from `input_fd` byte by byte; the final screen to `output_fd`.
  StreamTerminal(int input_fd, int output_fd);
  StreamTerminal(const StreamTerminal&) = delete;
  StreamTerminal& operator=(const StreamTerminal&) = delete;

  // CR or LF (a CR LF pair once) is Enter 13; Ctrl-C (3) and the end of the
  // input are a break request.
  std::optional<std::uint8_t> ReadKey() override;
  // Nothing is drawn while the run goes on.
  void Present(const Screen&, FrameTiming) override {}
  EndRequest PendingEnd() override;
  // The keys are read unbuffered, one at a time, so none wait here.
  void DiscardPendingKeys() override {}
  // Nobody hears it: nothing is drawn while the run goes on.
  // Writes the screen as 25 lines of text, once.
  void Finish(const Screen& screen) override;

 private:
  int input_fd_;
  int output_fd_;
  SignalHandlers handlers_;
  console::StreamKeys keys_;
  bool finished_ = false;
};

}  // namespace solvarra::platform
