// The new Keplerian file: its lines are held in memory (a complete file is at
// most 255 short lines) and go to the file system's commit only when the run
// has written them all, so that nothing reaches the output's name before the
// file is whole. How the commit keeps what stood there is the platform's
// (FileCommit).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "run/file_system.h"
#include "text/line_sink.h"
#include "text/wait_observer.h"

namespace solvarra::run {

class OutputFile final : public text::LineSink {
 public:
  OutputFile() = default;
  ~OutputFile() override { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Prepares writing under `name`, so that a name that cannot be written
  // ends the run before any question. Throws the I/O error (location
  // "create NAME").
  void Create(FileSystem& files, const std::string& name, text::WaitObserver* observer = nullptr);

  // Takes one line; it and its CR LF are stored at the commit.
  void WriteLine(std::string_view text) override;
  // Lines written so far.
  std::size_t LineCount() const { return lines_; }
  bool IsOpen() const { return commit_ != nullptr; }

  // Holds the file under the name against other runs; see FileCommit.
  bool TakeTurn() { return commit_ && commit_->TakeTurn(); }
  // Stores everything written, durably, under the name; see FileCommit.
  void Commit();
  // Drops what was written; whatever stood under the name stays untouched.
  void Discard() noexcept;

 private:
  std::string name_;  // as given, for messages
  std::unique_ptr<FileCommit> commit_;
  std::string content_;  // the lines written, each with its CR LF
  std::size_t lines_ = 0;
};

}  // namespace solvarra::run
