// The run's files on Windows: files read by handle, the new file committed
// by WindowsFileCommit. Names are CP437, as the program's names are.
#pragma once

#include <vector>

#include "platform/windows/file_commit.h"
#include "run/file_system.h"

namespace solvarra::platform {

class WindowsFileSystem final : public run::FileSystem {
 public:
  // `write_call` stores the new file's bytes; tests make it fail.
  explicit WindowsFileSystem(WriteCall write_call = {}) { calls_.write = std::move(write_call); }

  // Opened to share reading, writing and deletion with others, so that the
  // run's own commit (an in-place update) and other readers are not refused.
  // A directory and the console do not open.
  run::OpenedFile OpenForReading(const std::string& name, text::WaitObserver* observer) override;
  std::unique_ptr<text::ByteSource> StandardInput() override;
  bool StandardInputIsTerminal() override;
  // When the name may lead to a file opened for reading whose identity the
  // system told only in part, or not at all, that file's identity: the name
  // is then taken as that file, so that it is never written over.
  std::optional<text::FileKey> IdentityOf(const std::string& name) override;
  std::unique_ptr<run::FileCommit> CreateForWriting(const std::string& name,
                                                    text::WaitObserver* observer) override;
  end::IoError OutOfMemoryError() const override;

 private:
  // Keeps the identity of a disk file opened for reading.
  std::unique_ptr<text::ByteSource> Noted(std::unique_ptr<text::ByteSource> source);

  CommitCalls calls_;
  std::vector<text::FileKey> read_identities_;
};

}  // namespace solvarra::platform
