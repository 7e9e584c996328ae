// The new Keplerian file, written so that what stands under its name is never
// lost or mixed: nothing reaches that name until the run commits, and then
// the new file replaces it whole.
//
// The file is made at file selection, so that a name that cannot be written
// ends the run before any question, but its lines are held until the commit
// (a complete file is at most 255 short lines). How it is made:
// - an unnamed file (O_TMPFILE) in the output's directory, linked to a
//   temporary name and renamed over the output at the commit, so that a
//   SIGKILL or a crash before it leaves no name behind;
// - where the file system has no unnamed files, a named temporary file
//   `.NAME.XXXXXX` beside the output, removed at every end but the commit;
// - an existing writable file in a directory that takes no new file is
//   opened without truncation and written over in place at the commit, under
//   an exclusive lock, so that concurrent runs leave one whole file;
// - a name that is not a regular file (a device, a FIFO) is written directly.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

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
  // file cannot be made. `observer` hears of every wait (the open of a FIFO,
  // a lock, a write) that a signal cut short.
  void Create(const std::string& name, text::WriteCall write_call = {},
              text::WaitObserver* observer = nullptr);

  // Writes one line and its CR LF.
  void WriteLine(std::string_view text) override;
  // Lines written so far.
  std::size_t LineCount() const { return writer_ ? writer_->LineCount() : 0; }
  bool IsOpen() const { return writer_ != nullptr && writer_->IsOpen(); }

  // Stores everything written, durably, and puts it under the name,
  // replacing what stood there (keeping its permissions and owner).
  void Commit();
  // Drops what was written; whatever stood under the name stays untouched.
  void Discard() noexcept;

 private:
  enum class Mode { kUnnamed, kNamedTemporary, kInPlace, kDirect };

  void CreateInDirectory(bool exists, const struct stat& existing);
  void CreateNamedTemporary(const struct stat* existing);
  void OpenExisting(Mode mode);
  void TakeDescriptor(int fd, Mode mode);
  void LinkToTemporaryName();
  void ReplaceTarget();
  void WriteOverInPlace();
  void LockForWriting();

  std::string name_;            // as given, for messages
  std::string target_;          // the file the name leads to (symbolic links followed)
  std::string temporary_path_;  // a temporary name that now leads to the new file
  Mode mode_ = Mode::kDirect;
  int fd_ = -1;  // the writer's descriptor, while it is open
  std::unique_ptr<text::TextWriter> writer_;
  text::WriteCall write_call_;
  text::WaitObserver* observer_ = nullptr;
};

}  // namespace solvarra::run
