/*
 * Gathers the run's lines in memory between Create and Commit; the held FileCommit alone decides
 * whether the file counts as open.
 */
#include "run/output_file.h"

#include "end/run_end.h"

namespace solvarra::run {

void OutputFile::Create(FileSystem& files, const std::string& name, text::WaitObserver* observer) {
  Discard();
  name_ = name;
  content_.clear();
  lines_ = 0;
  commit_ = files.CreateForWriting(name, observer);
}

void OutputFile::WriteLine(std::string_view text) {
  if (!commit_)
    throw end::RunEnd::IoError(end::IoError::Own(end::ErrorKind::kFileNotOpen), "write " + name_);
  content_.append(text);
  content_.append("\r\n");
  ++lines_;
}

void OutputFile::Commit() {
  if (!commit_) return;
  // Moved out first, so even when the commit throws the file is closed and a later Discard finds
  // nothing to drop.
  std::unique_ptr<FileCommit> commit = std::move(commit_);
  commit->Commit(content_);
}

void OutputFile::Discard() noexcept {
  if (commit_) commit_->Discard();
  commit_.reset();
}

}  // namespace solvarra::run
