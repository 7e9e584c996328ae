#include "console/stream_terminal.h"

#include <utility>

#include "console/control_keys.h"
#include "console/screen_text.h"
#include "end/run_end.h"

namespace solvarra::console {

StreamTerminal::StreamTerminal(std::unique_ptr<StreamDevice> device, std::string_view line_end)
    : device_(std::move(device)), line_end_(line_end) {}

std::optional<std::uint8_t> StreamTerminal::ReadKey() {
  for (;;) {
    if (PendingEnd().kind != EndRequest::Kind::kNone) return std::nullopt;
    StreamRead read = device_->ReadByte();
    if (read.kind == StreamRead::Kind::kInterrupted) continue;
    if (read.kind == StreamRead::Kind::kEnd) {
      keys_ended_ = true;
      continue;
    }
    if (std::optional<std::uint8_t> key = KeyOf(read.byte)) return key;
  }
}

std::optional<std::uint8_t> StreamTerminal::KeyOf(std::uint8_t byte) {
  if (byte == kCtrlC) {
    keys_ended_ = true;
    return std::nullopt;
  }
  bool after_carriage_return = last_was_carriage_return_;
  last_was_carriage_return_ = byte == '\r';
  if (byte == '\n' && after_carriage_return) return std::nullopt;
  if (byte == '\r' || byte == '\n') return kEnter;
  return byte;
}

EndRequest StreamTerminal::PendingEnd() {
  EndRequest from_system = device_->PendingEnd();
  if (from_system.kind == EndRequest::Kind::kNone && keys_ended_)
    return {EndRequest::Kind::kBreak, 0};
  return from_system;
}

void StreamTerminal::Finish(const Screen& screen) {
  if (finished_) return;
  finished_ = true;
  std::optional<end::RunEnd> failure;
  try {
    if (!screen_omitted_) device_->Write(ScreenAsText(screen.Cells(), line_end_));
  } catch (const end::RunEnd& end) {
    failure = end;
  }
  device_->Release();
  if (failure) throw *failure;
}

}  // namespace solvarra::console
