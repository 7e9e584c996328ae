#include "platform/windows/stream_terminal.h"

#include <string_view>

#include "console/control_keys.h"
#include "console/cp437.h"
#include "end/run_end.h"
#include "platform/windows/console_events.h"
#include "platform/windows/system_errors.h"

namespace solvarra::platform {

using namespace console;  // the keys and the screen this adapter serves

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

bool IsTrailingBlank(std::uint8_t byte) { return byte == ' ' || byte == 0; }

// Writes all of `bytes`; 0 or the system's error number.
DWORD WriteAll(HANDLE output, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return ::GetLastError();
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

std::string FinalScreenText(const CellGrid& cells) {
  std::string text;
  for (const auto& row : cells) {
    int length = kScreenColumns;
    while (length > 0 && IsTrailingBlank(row[length - 1].byte)) --length;
    for (int column = 0; column < length; ++column) AppendCp437Glyph(row[column].byte, text);
    text += '\n';
  }
  return text;
}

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
        throw end::RunEnd::IoError(static_cast<int>(error), "read standard input");
      }
      count = 0;
    }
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
  EndRequest request = PendingControlEnd();
  if (request.kind == EndRequest::Kind::kNone && input_ended_) {
    request = {EndRequest::Kind::kBreak, 0};
  }
  return request;
}

void StreamTerminal::Finish(const Screen& screen) {
  if (finished_) return;
  finished_ = true;
  DWORD error = WriteAll(output_, FinalScreenText(screen.Cells()));
  RemoveControlHandler();
  if (error != 0) throw end::RunEnd::IoError(StoreError(error), "write standard output");
}

}  // namespace solvarra::platform
