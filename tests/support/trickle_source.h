// A pipe-like byte source for the readers' tests: each byte is given once, a
// few at a time, so that lines and values cross the reads' edges.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "text/byte_source.h"

namespace solvarra::testing {

class TrickleSource final : public text::ByteSource {
 public:
  TrickleSource(std::string bytes, std::size_t per_read)
      : bytes_(std::move(bytes)), per_read_(per_read) {}
  text::ReadResult Read(char* buffer, std::size_t count) override {
    std::size_t n = std::min({count, per_read_, bytes_.size() - given_});
    bytes_.copy(buffer, n, given_);
    given_ += n;
    return {n, {}, false};
  }
  bool MayWait() const override { return true; }
  bool BytesWaiting() const override { return true; }
  void KeepWritersOut(text::WaitObserver*) override {}
  std::optional<text::FileKey> Identity() const override { return std::nullopt; }
  void Close() noexcept override {}
  // The bytes given so far.
  std::size_t given() const { return given_; }

 private:
  std::string bytes_;
  std::size_t per_read_;
  std::size_t given_ = 0;
};

}  // namespace solvarra::testing
