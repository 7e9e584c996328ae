// The run's files on POSIX: files read by descriptor, the new file committed
// by PosixFileCommit.
#pragma once

#include <array>

#include "platform/posix/file_commit.h"
#include "run/file_system.h"

namespace solvarra::platform {

class PosixFileSystem final : public run::FileSystem {
 public:
  // `write_call` stores the new file's bytes; tests make it fail.
  // `missing_streams` are the standard descriptors (0 to 2) the process
  // was started without: a name that stands for one is no file to write.
  explicit PosixFileSystem(WriteCall write_call = {}, std::array<bool, 3> missing_streams = {})
      : write_call_(std::move(write_call)), missing_streams_(missing_streams) {}

  run::OpenedFile OpenForReading(const std::string& name, text::WaitObserver* observer) override;
  std::unique_ptr<text::ByteSource> StandardInput() override;
  bool StandardInputIsTerminal() override;
  std::optional<text::FileKey> IdentityOf(const std::string& name) override;
  std::unique_ptr<run::FileCommit> CreateForWriting(const std::string& name,
                                                    text::WaitObserver* observer) override;
  end::IoError OutOfMemoryError() const override;

 private:
  WriteCall write_call_;
  std::array<bool, 3> missing_streams_;
};

}  // namespace solvarra::platform
