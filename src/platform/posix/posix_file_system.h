// The run's files on POSIX: files read by descriptor, the new file committed
// by PosixFileCommit.
#pragma once

#include "platform/posix/file_commit.h"
#include "run/file_system.h"

namespace solvarra::platform {

class PosixFileSystem final : public run::FileSystem {
 public:
  // `write_call` stores the new file's bytes; tests make it fail.
  explicit PosixFileSystem(WriteCall write_call = {}) : write_call_(std::move(write_call)) {}

  run::OpenedFile OpenForReading(const std::string& name, text::WaitObserver* observer) override;
  std::unique_ptr<text::ByteSource> StandardInput() override;
  bool StandardInputIsTerminal() override;
  std::optional<text::FileKey> IdentityOf(const std::string& name) override;
  std::unique_ptr<run::FileCommit> CreateForWriting(const std::string& name,
                                                    text::WaitObserver* observer) override;

 private:
  WriteCall write_call_;
};

}  // namespace solvarra::platform
