#include "platform/posix/stream_terminal.h"

#include <unistd.h>

#include <cerrno>

#include "console/screen_text.h"
#include "end/run_end.h"
#include "platform/posix/descriptor_writes.h"
#include "platform/posix/system_errors.h"

namespace solvarra::platform {

using namespace console;  // the keys and the screen this adapter serves

StreamTerminal::StreamTerminal(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd) {
  // A reader of standard output that went away makes the final write fail
  // with EPIPE, reported as an I/O error, instead of killing the run unseen.
  InstallRunSignalHandlers(handlers_, false);
}

std::optional<std::uint8_t> StreamTerminal::ReadKey() {
  for (;;) {
    if (PendingEnd().kind != EndRequest::Kind::kNone) return std::nullopt;
    std::uint8_t byte = 0;
    ssize_t count = read(input_fd_, &byte, 1);  // one byte: the rest is not ours to take
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw end::RunEnd::IoError(LastSystemError(), "read standard input");
    if (count == 0) {
      keys_.End();
      continue;
    }
    if (std::optional<std::uint8_t> key = keys_.Take(byte)) return key;
  }
}

EndRequest StreamTerminal::PendingEnd() { return keys_.PendingEnd(PendingSignalEnd()); }

void StreamTerminal::Finish(const Screen& screen) {
  if (finished_) return;
  finished_ = true;
  int error = WriteAll(output_fd_, ScreenAsText(screen.Cells()));
  handlers_.Restore();
  if (error != 0) throw end::RunEnd::IoError(SystemError(error), "write standard output");
}

}  // namespace solvarra::platform
