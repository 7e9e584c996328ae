/*
 * Reads input one byte at a time and writes text whole through two plain Windows handles, behind
 * the StreamDevice interface. The constructor installs the control handler and Release removes it;
 * in between, PendingEnd passes on the end request the handler's side reports. System failures
 * leave as RunEnd I/O errors. The handles are borrowed: nothing here closes them.
 */
#include "platform/windows/handle_streams.h"

#include <string_view>

#include "end/run_end.h"
#include "platform/windows/console_events.h"
#include "platform/windows/system_errors.h"

namespace solvarra::platform {

using console::EndRequest;
using console::StreamRead;

namespace {

class HandleStreams final : public console::StreamDevice {
 public:
  HandleStreams(HANDLE input, HANDLE output);
  HandleStreams(const HandleStreams&) = delete;
  HandleStreams& operator=(const HandleStreams&) = delete;

  StreamRead ReadByte() override;
  EndRequest PendingEnd() override;
  void Write(std::string_view text) override;
  void Release() noexcept override;

 private:
  HANDLE input_;
  HANDLE output_;
};

}  // namespace

std::unique_ptr<console::StreamDevice> StreamDeviceOf(HANDLE input, HANDLE output) {
  return std::make_unique<HandleStreams>(input, output);
}

HandleStreams::HandleStreams(HANDLE input, HANDLE output) : input_(input), output_(output) {
  InstallControlHandler();
}

StreamRead HandleStreams::ReadByte() {
  std::uint8_t byte = 0;
  DWORD count = 0;
  if (!::ReadFile(input_, &byte, 1, &count, nullptr)) {
    DWORD error = ::GetLastError();
    if (error == ERROR_OPERATION_ABORTED)
      return {StreamRead::Kind::kInterrupted};  // a control event
    // A pipe whose writer has closed fails the read instead of returning zero bytes, so both
    // errors join the ordinary end of input below.
    if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
      throw end::RunEnd::IoError(SystemError(error), "read standard input");
    }
    count = 0;
  }
  if (count == 0) return {StreamRead::Kind::kEnd};
  return {StreamRead::Kind::kByte, byte};
}

EndRequest HandleStreams::PendingEnd() { return PendingControlEnd(); }

void HandleStreams::Write(std::string_view text) {
  // WriteFile may take only part of the text, so the loop goes on with what is left; empty text
  // makes no call.
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      throw end::RunEnd::IoError(LastSystemError(), "write standard output");
    }
    // A write that succeeds with zero bytes would repeat this loop forever, so it counts as a
    // write fault.
    if (written == 0) {
      throw end::RunEnd::IoError(SystemError(ERROR_WRITE_FAULT), "write standard output");
    }
    text.remove_prefix(written);
  }
}

void HandleStreams::Release() noexcept { RemoveControlHandler(); }

}  // namespace solvarra::platform
