// The new Keplerian file, written so that what stands under its name is never
// lost or mixed: nothing reaches that name until the run commits, and then
// the new file replaces it whole, as the same file it was.
//
// The file is made at file selection, so that a name that cannot be written
// ends the run before any question, but its lines are held in memory until
// the commit (a complete file is at most 255 short lines). How it is made:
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

#include <string>
#include <string_view>

#include "end/run_end.h"
#include "text/line_sink.h"
#include "text/text_file.h"

namespace solvarra::run {

class OutputFile final : public text::LineSink {
 public:
  OutputFile() = default;
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Prepares writing under `name`. Throws the I/O error (its error number,
  // location "create NAME") when the name cannot be written: a missing
  // directory, an existing file that is not writable, a directory where the
  // file cannot be made, a loop of symbolic links. A dangling symbolic link
  // leads to the file to create. `observer` hears of every wait (the open of
  // a FIFO, a lock, a write) and of the end a signal asked for in it.
  void Create(const std::string& name, text::WriteCall write_call = {},
              text::WaitObserver* observer = nullptr);

  // Takes one line; it and its CR LF are stored at the commit.
  void WriteLine(std::string_view text) override;
  // Lines written so far.
  std::size_t LineCount() const { return lines_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Stores everything written, durably, and puts it under the name. On a
  // failure, what stood under the name is still there, byte for byte, unless
  // writing its earlier bytes back failed too (the end then says so).
  void Commit();
  // Drops what was written; whatever stood under the name stays untouched.
  void Discard() noexcept;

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
  void ReplaceWithNewFile();
  void LinkToTemporaryName();
  void WriteOverInPlace();
  void WriteOver(InPlaceProgress& progress);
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
  int fd_ = -1;          // the new file's, or the file written over, while it is open
  std::string content_;  // the lines written, each with its CR LF
  std::size_t lines_ = 0;
  text::WriteCall write_call_;
  text::WaitObserver* observer_ = nullptr;
};

}  // namespace solvarra::run
