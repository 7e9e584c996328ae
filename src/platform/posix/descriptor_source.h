// A file, pipe or device that a text reader reads, by its descriptor.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "text/byte_source.h"

namespace solvarra::platform {

class DescriptorSource final : public text::ByteSource {
 public:
  // Reads `fd`, which it closes at the end when it `owns` it; `info` is the
  // descriptor's status.
  DescriptorSource(int fd, bool owns, const struct stat& info);
  ~DescriptorSource() override { Close(); }
  DescriptorSource(const DescriptorSource&) = delete;
  DescriptorSource& operator=(const DescriptorSource&) = delete;

  text::ReadResult Read(char* buffer, std::size_t count) override;
  bool MayWait() const override { return may_wait_; }
  bool BytesWaiting() const override;
  void KeepWritersOut(text::WaitObserver* observer, const std::string& name) override;
  std::optional<text::FileKey> Identity() const override { return identity_; }
  void Close() noexcept override;

 private:
  int fd_;
  bool owns_;
  bool may_wait_;  // not a regular file: a read can wait for its writer
  std::optional<text::FileKey> identity_;
  bool locked_ = false;  // holds the shared lock of KeepWritersOut
};

// The identity that a status gives.
inline text::FileKey IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace solvarra::platform
