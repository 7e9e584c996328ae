/*
 * Turns two plain descriptors into the device that a run without a terminal takes its keys from
 * and writes its text to. Construction installs the run's signal handlers and Release restores
 * them. In between, a signal can interrupt a blocked read, which ReadByte returns as kInterrupted
 * so that the caller can ask PendingEnd. End of input is an ordinary result too, while failed
 * reads and writes are thrown as a RunEnd.
 */
#include "platform/posix/descriptor_streams.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "end/run_end.h"
#include "platform/posix/descriptor_writes.h"
#include "platform/posix/signals.h"
#include "platform/posix/system_errors.h"

namespace solvarra::platform {

using console::EndRequest;
using console::StreamRead;

namespace {

class DescriptorStreams final : public console::StreamDevice {
 public:
  DescriptorStreams(int input_fd, int output_fd);
  DescriptorStreams(const DescriptorStreams&) = delete;
  DescriptorStreams& operator=(const DescriptorStreams&) = delete;

  StreamRead ReadByte() override;
  EndRequest PendingEnd() override { return PendingSignalEnd(); }
  void Write(std::string_view text) override;
  void Release() noexcept override { handlers_.Restore(); }

 private:
  // Both descriptors stay the caller's: this class never closes them.
  int input_fd_;
  int output_fd_;
  SignalHandlers handlers_;
};

}  // namespace

std::unique_ptr<console::StreamDevice> StreamDeviceOf(int input_fd, int output_fd) {
  return std::make_unique<DescriptorStreams>(input_fd, output_fd);
}

DescriptorStreams::DescriptorStreams(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd) {
  // A reader of standard output that went away makes the final write fail
  // with EPIPE, reported as an I/O error, instead of killing the run unseen.
  InstallRunSignalHandlers(handlers_, false);
}

StreamRead DescriptorStreams::ReadByte() {
  std::uint8_t byte = 0;
  ssize_t count = read(input_fd_, &byte, 1);
  // An interrupted read took no byte, so reading again loses no key.
  if (count < 0 && errno == EINTR) return {StreamRead::Kind::kInterrupted};
  if (count < 0) throw end::RunEnd::IoError(LastSystemError(), "read standard input");
  if (count == 0) return {StreamRead::Kind::kEnd};
  return {StreamRead::Kind::kByte, byte};
}

void DescriptorStreams::Write(std::string_view text) {
  // Without yield_to_end, a break or termination signal does not cut this text short.
  if (int error = WriteAll(output_fd_, text)) {
    throw end::RunEnd::IoError(SystemError(error), "write standard output");
  }
}

}  // namespace solvarra::platform
