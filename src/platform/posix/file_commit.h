// The new file's commit on POSIX, written so that what stands under its name
// is never lost or mixed: nothing reaches that name until the commit, and
// then the new file replaces it whole, as the same file it was.
//
// The file is made at file selection, so that a name that cannot be written
// ends the run before any question; its bytes come at the commit. How:
// - an unnamed file (O_TMPFILE) in the output's directory, given the
//   identity of the file it replaces (identity_copy.h), linked to a
//   temporary name and renamed over the output at the commit, so that a
//   SIGKILL or a crash before it leaves no name behind;
// - where the file system has no unnamed files, a named temporary file
//   `.NAME.XXXXXX` beside the output (temporary_file.h), removed at every
//   end but the commit;
// - where a new file could not be the same file (the directory takes no new
//   file, the owner or an attribute cannot be given to a new one, a second
//   hard link would keep the old contents, the rename is refused), the
//   existing file is written over in place at the commit (in_place_write.h);
// - a name that is not a regular file (a device, a FIFO) is written directly,
//   and so is the file behind a descriptor's name (/dev/stdout, /dev/fd/N),
//   through that descriptor (output_target.h).
//
// A run whose output is also its old file takes its turn (TakeTurn): an
// exclusive lock on the file under the name, taken before the old file is
// read and held until the new file stands, so that a second such run reads
// the file the first one left. The lock is on the file, not the name: once
// the first renames its file in, the second finds that the file it locked
// is no longer the one under the name, and locks that one.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/posix/output_descriptor.h"
#include "platform/posix/output_target.h"
#include "run/file_system.h"
#include "text/wait_observer.h"

namespace solvarra::platform {

class PosixFileCommit final : public run::FileCommit {
 public:
  PosixFileCommit() = default;
  ~PosixFileCommit() override { Discard(); }
  PosixFileCommit(const PosixFileCommit&) = delete;
  PosixFileCommit& operator=(const PosixFileCommit&) = delete;

  // Prepares writing under `name`. Throws the I/O error (location "create
  // NAME") when the name cannot be written: a missing directory, an
  // existing file that is not writable, a directory where the file cannot
  // be made, a loop of symbolic links, a descriptor that is not open for
  // writing. `observer` hears of every wait (the open of a FIFO, a lock, a
  // write) and of the end a signal asked for in it.
  void Create(const std::string& name, WriteCall write_call = {},
              text::WaitObserver* observer = nullptr);

  // On a failure, what stood under the name is still there, byte for byte,
  // unless writing its earlier bytes back failed too (the end then says so).
  void Commit(std::string_view bytes) override;
  void Discard() noexcept override;
  bool TakeTurn() override;

 private:
  enum class Mode { kUnnamed, kNamedTemporary, kInPlace, kDirect };

  void CreateForTarget();
  void CommitBytes(std::string_view bytes);
  // Opens the file under the name and locks it (turn_fd_), waiting for
  // another run's lock, until the file locked is the one under the name;
  // false where the file system has no locks. A lock that fails otherwise
  // ends the run (location "lock NAME").
  bool LockFileUnderName();
  void ReleaseTurn() noexcept;
  void CreateInDirectory(const struct stat* existing);
  void CreateNamedTemporary(const struct stat* existing);
  void OpenExisting(Mode mode, bool may_wait = false);
  void OpenDescriptor();
  void ReplaceWithNewFile(std::string_view bytes);
  void RenameOverTarget(std::string_view bytes);
  void WriteDirectly(std::string_view bytes);
  [[noreturn]] void FailToCreate(int error) const;

  OutputTarget target_;         // where the name leads
  std::string temporary_path_;  // a temporary name that now leads to the new file
  Mode mode_ = Mode::kDirect;
  OutputDescriptor file_;  // the new file's, or the file written over, while it is open
  int turn_fd_ = -1;       // holds the exclusive lock of the run's turn, while taken
};

}  // namespace solvarra::platform
