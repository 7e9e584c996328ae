// The new Keplerian file, written so that an earlier file of the same name is
// never lost: the lines go to a temporary file beside it, which replaces the
// named file only when the run commits it. A name that is not a regular file
// (a device, a FIFO), or an existing file in a directory where no temporary
// file can be made, is written directly instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/text_file.h"

namespace solvarra::run {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Prepares writing under `name`. Throws the I/O error (its error number,
  // location "create NAME") when the name cannot be written: a missing
  // directory, an existing file that is not writable, a directory where the
  // file cannot be made.
  void Create(const std::string& name, text::WriteCall write_call = {});

  // Writes one line and its CR LF.
  void WriteLine(std::string_view text);
  // Lines written so far.
  std::size_t LineCount() const { return writer_ ? writer_->LineCount() : 0; }
  bool IsOpen() const { return writer_ != nullptr && writer_->IsOpen(); }

  // Stores everything written and puts it under the name, replacing what
  // stood there (keeping its permissions).
  void Commit();
  // Drops what was written; whatever stood under the name stays untouched.
  void Discard() noexcept;

 private:
  void CreateTemporary(const std::string& target, int existing_mode, bool exists);
  void OpenDirect(int flags);

  std::string name_;            // as given, for messages
  std::string target_;          // the file the name leads to (symbolic links followed)
  std::string temporary_path_;  // empty when written directly
  std::unique_ptr<text::TextWriter> writer_;
  text::WriteCall write_call_;
};

inline void WriteTextLine(OutputFile& file, std::string_view text) { file.WriteLine(text); }

}  // namespace solvarra::run
