// The new file's commit on POSIX, written so that what stands under its name
// is never lost or mixed: nothing reaches that name until the commit, and
// then the new file replaces it whole, as the same file it was.
//
// The file is made at file selection, so that a name that cannot be written
// ends the run before any question; its bytes come at the commit. How:
// - an unnamed file (O_TMPFILE) in the output's directory, given the owner,
//   group, permissions and extended attributes (the POSIX ACL among them) of
//   the file it replaces, linked to a temporary name and renamed over the
//   output at the commit, so that a SIGKILL or a crash before it leaves no
//   name behind;
// - where the file system has no unnamed files, a named temporary file
//   `.NAME.XXXXXX` beside the output, removed at every end but the commit;
// - where a new file could not be the same file (the directory takes no new
//   file, the owner or an attribute cannot be given to a new one, a second
//   hard link would keep the old contents, the rename is refused), the
//   existing file is written over in place at the commit (see
//   WriteOverInPlace);
// - a name that is not a regular file (a device, a FIFO) is written directly.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "end/run_end.h"
#include "run/file_system.h"
#include "text/wait_observer.h"

namespace solvarra::platform {

// The system call the new file's bytes are stored with; tests replace it to
// make writes fail.
using WriteCall = std::function<ssize_t(int fd, const void* bytes, std::size_t count)>;

class PosixFileCommit final : public run::FileCommit {
 public:
  PosixFileCommit() = default;
  ~PosixFileCommit() override { Discard(); }
  PosixFileCommit(const PosixFileCommit&) = delete;
  PosixFileCommit& operator=(const PosixFileCommit&) = delete;

  // Prepares writing under `name`. Throws the I/O error (its error number,
  // location "create NAME") when the name cannot be written: a missing
  // directory, an existing file that is not writable, a directory where the
  // file cannot be made, a loop of symbolic links. A dangling symbolic link
  // leads to the file to create. `observer` hears of every wait (the open of
  // a FIFO, a lock, a write) and of the end a signal asked for in it.
  void Create(const std::string& name, WriteCall write_call = {},
              text::WaitObserver* observer = nullptr);

  // On a failure, what stood under the name is still there, byte for byte,
  // unless writing its earlier bytes back failed too (the end then says so).
  void Commit(std::string_view bytes) override;
  void Discard() noexcept override;

 private:
  enum class Mode { kUnnamed, kNamedTemporary, kInPlace, kDirect };
  // How far writing over a file in place got, for writing its bytes back.
  struct InPlaceProgress {
    std::size_t stored = 0;  // bytes written over the file from its start
    bool truncated = false;  // the file was cut to the new length
  };

  void CreateInDirectory(const struct stat* existing);
  void CreateNamedTemporary(const struct stat* existing);
  void OpenExisting(Mode mode, bool may_wait = false);
  void ReplaceWithNewFile(std::string_view bytes);
  void LinkToTemporaryName();
  void WriteOverInPlace(std::string_view bytes);
  void WriteOver(std::string_view bytes, InPlaceProgress& progress);
  void WriteBack(const std::string& earlier, const InPlaceProgress& progress,
                 end::RunEnd& failure) noexcept;
  bool ReadEarlierBytes(std::string& earlier);
  void LockForWriting();
  void FailUnlessWithoutLocks(int error);
  void StoreAll(std::string_view bytes, std::size_t& stored);
  void SyncDescriptor(const std::string& operation);
  void CloseDescriptor() noexcept;
  void RemoveTemporary() noexcept;

  std::string name_;            // as given, for messages
  std::string target_;          // the file the name leads to (symbolic links followed)
  std::string temporary_path_;  // a temporary name that now leads to the new file
  struct stat existing_ {};     // the file under the name at Create, when there was one
  bool existed_ = false;
  Mode mode_ = Mode::kDirect;
  int fd_ = -1;  // the new file's, or the file written over, while it is open
  WriteCall write_call_;
  text::WaitObserver* observer_ = nullptr;
};

}  // namespace solvarra::platform
