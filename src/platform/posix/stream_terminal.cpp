#include "platform/posix/stream_terminal.h"

#include <unistd.h>

#include <cerrno>

#include "console/control_keys.h"
#include "end/run_end.h"
#include "platform/posix/descriptor_writes.h"
#include "platform/posix/frame_renderer.h"

namespace solvarra::platform {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

}  // namespace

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
    if (count < 0) throw end::RunEnd::IoError(errno, "read standard input");
    if (count == 0 || byte == kCtrlC) {
      input_ended_ = true;
      continue;
    }
    bool after_carriage_return = last_was_carriage_return_;
    last_was_carriage_return_ = byte == kCarriageReturn;
    // A script written with CR LF line ends presses Enter once per line.
    if (byte == kLineFeed && after_carriage_return) continue;
    if (byte == kCarriageReturn || byte == kLineFeed) return kEnter;
    return byte;
  }
}

EndRequest StreamTerminal::PendingEnd() {
  EndRequest request = PendingSignalEnd();
  if (request.kind == EndRequest::Kind::kNone && input_ended_) {
    request = {EndRequest::Kind::kBreak, 0};
  }
  return request;
}

void StreamTerminal::Finish(const Screen& screen) {
  if (finished_) return;
  finished_ = true;
  int error = WriteAll(output_fd_, ScreenAsText(screen.Cells()));
  handlers_.Restore();
  if (error == ENOSPC) error = end::kDiskFullError;  // as for any file that fills
  if (error != 0) throw end::RunEnd::IoError(error, "write standard output");
}

}  // namespace solvarra::platform
