// The terminal of a run without a console at hand (Task Scheduler, a batch
// job with standard input and output redirected): keys from standard input,
// the final screen as text on standard output, as on POSIX.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "console/stream_keys.h"
#include "console/terminal.h"

namespace solvarra::platform {

using console::EndRequest;
using console::FrameTiming;
using console::Screen;

class StreamTerminal final : public console::Terminal {
 public:
  // Keys from `input` byte by byte; the final screen to `output`.
  StreamTerminal(HANDLE input, HANDLE output);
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
  // Writes the screen as 25 lines of text, once.
  void Finish(const Screen& screen) override;

 private:
  HANDLE input_;
  HANDLE output_;
  console::StreamKeys keys_;
  bool finished_ = false;
};

}  // namespace solvarra::platform
