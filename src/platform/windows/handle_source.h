// A file, pipe or device that a text reader reads, by its handle.
#pragma once

#include <windows.h>

#include <optional>

#include "text/byte_source.h"

namespace solvarra::platform {

class HandleSource final : public text::ByteSource {
 public:
  // Reads `handle`, which it closes at the end when it `owns` it.
  HandleSource(HANDLE handle, bool owns);
  ~HandleSource() override { Close(); }
  HandleSource(const HandleSource&) = delete;
  HandleSource& operator=(const HandleSource&) = delete;

  // The end of a pipe whose writer went away reads as the end of the input;
  // a read that a control event cancelled is an interrupted one.
  text::ReadResult Read(char* buffer, std::size_t count) override;
  bool MayWait() const override { return may_wait_; }
  bool BytesWaiting() const override;
  // A shared lock on the whole file (LockFileEx), waited for while another
  // program holds an exclusive one: such a lock keeps every reader out.
  void KeepWritersOut(text::WaitObserver* observer, const std::string& name) override;
  // As IdentityOfHandle tells it: it may be uncertain.
  std::optional<text::FileKey> Identity() const override { return identity_; }
  void Close() noexcept override;

 private:
  HANDLE handle_;
  bool owns_;
  bool may_wait_;  // not a disk file: a read can wait for its writer
  bool is_pipe_;
  std::optional<text::FileKey> identity_;
  bool locked_ = false;
};

}  // namespace solvarra::platform
