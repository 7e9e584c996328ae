// The new file's commit on Windows, written so that what stands under its
// name is never lost or mixed: nothing reaches that name until the commit,
// and then the new file replaces it whole.
//
// The file is made at file selection, so that a name that cannot be written
// ends the run before any question; its bytes come at the commit. How:
// - the name's lock (OutputLock) is taken first and held to the end, so
//   that two runs writing one file take turns;
// - the name is resolved from an open handle to the file it leads to, in
//   the case its letters have there: a symbolic link stays a link, and a
//   dangling link's target is made;
// - a hidden temporary file `.NAME.XXXXXX` in the output's directory, marked
//   for deletion on close from its making on, so that the system removes it
//   at every end but the commit: a break, a closed console, a crash;
// - at the commit its bytes are written and flushed (FlushFileBuffers), and
//   the file put in place: with ReplaceFileW over an existing file (which
//   keeps the replaced file's attributes and ACL), with
//   MoveFileExW(MOVEFILE_WRITE_THROUGH) under a new name. The mark and the
//   hidden attribute are off only for that call, which opens the file for
//   itself alone; a call that fails marks it again. The replace moves the
//   replaced file to a backup name of its own, removed once the new file
//   stands; a replace that fails halfway, leaving the name empty, gets the
//   replaced file back under it; one that another program's open refuses is
//   tried again for two seconds, the file marked while it waits;
// - a name that is no disk file (a device such as CON or NUL, a pipe) is
//   written directly, at the commit; a named pipe is told by its name and
//   opened only then, once, so that its server sees one connection.
// A file that another program holds open against writers or against being
// replaced (a sharing violation), a read-only file and a missing directory
// are refused at the making, with the system's error number. A file with
// other hard links, which the replace would leave with the old bytes, and
// the owner (the replace keeps the ACL, not the owner) are as Windows leaves
// them: there is no writing over in place here.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "end/io_error.h"
#include "platform/windows/output_lock.h"
#include "run/file_system.h"
#include "text/wait_observer.h"

namespace solvarra::platform {

// The call the new file's bytes are stored with, WriteFile's form; tests
// replace it to make writes fail.
using WriteCall = std::function<BOOL(HANDLE file, const void* bytes, DWORD count, DWORD* written)>;
// FlushFileBuffers' form.
using FlushCall = std::function<BOOL(HANDLE file)>;
// ReplaceFileW's form, with the backup name and no flags.
using ReplaceCall =
    std::function<BOOL(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup)>;

// CloseHandle's form, for the new file's handle.
using CloseCall = std::function<BOOL(HANDLE file)>;

// The system calls of the commit that tests make fail; an empty one is the
// system's own.
struct CommitCalls {
  WriteCall write = {};
  FlushCall flush = {};
  ReplaceCall replace = {};
  CloseCall close = {};
};

class WindowsFileCommit final : public run::FileCommit {
 public:
  WindowsFileCommit() = default;
  ~WindowsFileCommit() override { Discard(); }
  WindowsFileCommit(const WindowsFileCommit&) = delete;
  WindowsFileCommit& operator=(const WindowsFileCommit&) = delete;

  // Prepares writing under `name` (CP437, as the program's names are).
  // Throws the I/O error (its GetLastError number, location "create NAME")
  // when the name cannot be written.
  void Create(const std::string& name, CommitCalls calls = {},
              text::WaitObserver* observer = nullptr);

  // On a failure, what stood under the name is still there, byte for byte,
  // and no temporary file is left.
  void Commit(std::string_view bytes) override;
  void Discard() noexcept override;

 private:
  void LookAtPipe(const std::wstring& pipe);
  void OpenPipe();
  // Takes the file that stands under the name, open in `existing`.
  void TakeExisting(HANDLE existing);
  // Resolves the name of a file that does not exist yet.
  void ResolveNewName();
  void ResolveDanglingLink();
  void RefuseUnlessReplaceable();
  void CreateTemporary();
  void StoreAll(std::string_view bytes);
  // Takes the deletion mark and the hidden attribute off the temporary
  // file, which is then closed.
  void KeepTemporary();
  void MarkTemporaryAgain() noexcept;
  // Calls `put` (a rename of the temporary file) with the file unmarked and
  // closed, marked again when it fails; true when it went through.
  bool PutUnmarked(const std::function<BOOL()>& put);
  void PutInPlace();
  // Puts the replaced file back from the backup name when a failed replace
  // left the name empty; false when it stays under the backup name.
  bool PutBackReplaced(const std::wstring& backup) noexcept;
  [[noreturn]] void Failed(end::IoError error, const char* operation);
  void CloseFile() noexcept;

  std::string name_;             // as given, for messages
  std::wstring target_;          // the file the name leads to
  std::wstring temporary_path_;  // the temporary file, while it exists
  bool existed_ = false;         // a file stood under the name at Create
  bool direct_ = false;          // no disk file: written directly
  bool pipe_ = false;            // a named pipe, opened at the commit
  HANDLE file_ = INVALID_HANDLE_VALUE;
  CommitCalls calls_;
  OutputLock lock_;
  text::WaitObserver* observer_ = nullptr;
};

}  // namespace solvarra::platform
