#include "platform/windows/stream_terminal.h"

#include <string_view>

#include "console/screen_text.h"
#include "end/run_end.h"
#include "platform/windows/console_events.h"
#include "platform/windows/system_errors.h"

namespace solvarra::platform {

using namespace console;  // the keys and the screen this adapter serves

namespace {

// Writes all of `bytes`; 0 or the system's error number.
DWORD WriteAll(HANDLE output, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return ::GetLastError();
    }
    // Success with nothing written could repeat this loop forever, so it counts as a write fault.
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

StreamTerminal::StreamTerminal(HANDLE input, HANDLE output) : input_(input), output_(output) {
  InstallControlHandler();
}

std::optional<std::uint8_t> StreamTerminal::ReadKey() {
  for (;;) {
    if (PendingEnd().kind != EndRequest::Kind::kNone) return std::nullopt;
    std::uint8_t byte = 0;
    DWORD count = 0;
    // One byte: the rest is not ours to take.
    if (!::ReadFile(input_, &byte, 1, &count, nullptr)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_OPERATION_ABORTED) continue;  // a control event
      if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
        throw end::RunEnd::IoError(SystemError(error), "read standard input");
      }
      count = 0;
    }
    if (count == 0) {
      keys_.End();
      continue;
    }
    if (std::optional<std::uint8_t> key = keys_.Take(byte)) return key;
  }
}

EndRequest StreamTerminal::PendingEnd() { return keys_.PendingEnd(PendingControlEnd()); }

void StreamTerminal::Finish(const Screen& screen) {
  if (finished_) return;
  finished_ = true;
  // CR LF, as the error reports on standard error and Windows' text files.
  DWORD error = WriteAll(output_, ScreenAsText(screen.Cells(), "\r\n"));
  RemoveControlHandler();
  if (error != 0) throw end::RunEnd::IoError(SystemError(error), "write standard output");
}

}  // namespace solvarra::platform
