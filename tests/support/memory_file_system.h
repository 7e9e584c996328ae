// Files held in memory behind the run's file system interface, for the tests
// above the platform: the same on every system, with faults a test injects
// (the Nth open, read, create, write or commit fails with the error it
// chooses) and a record of what the run did to its files, in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "end/io_error.h"
#include "end/run_end.h"
#include "run/file_system.h"
#include "text/byte_source.h"

namespace solvarra::testing {

// The operations that a fault can strike.
enum class FileOperation { kOpen, kRead, kCreate, kWrite, kCommit };

// The `nth` operation of its kind (on the file `name`, or on any file when
// it is empty) fails with `error`. An open that fails for want of
// resources makes the run give up asking for names.
struct Fault {
  Fault(FileOperation operation, end::IoError error)
      : operation(operation), error(std::move(error)) {}
  Fault& Nth(int count) {
    nth = count;
    return *this;
  }
  Fault& OnFile(std::string file) {
    name = std::move(file);
    return *this;
  }
  Fault& ForWantOfResources() {
    lacks_resources = true;
    return *this;
  }
  // A read that runs out of memory: it throws std::bad_alloc.
  Fault& OutOfMemory() {
    out_of_memory = true;
    return *this;
  }

  FileOperation operation;
  end::IoError error;
  int nth = 1;
  std::string name;
  bool lacks_resources = false;
  bool out_of_memory = false;
};

// The errors the in-memory files give of themselves.
inline end::IoError NoSuchFile() { return end::IoError::OfSystem(2, "No such file or directory"); }
inline end::IoError OutOfMemory() { return end::IoError::OfSystem(12, "Cannot allocate memory"); }
inline end::IoError IsADirectory() { return end::IoError::Own(end::ErrorKind::kIsDirectory, 21); }

// The faults still to strike, the events so far ("open KEPC.DAT", "lock
// KEPC.DAT", "close KEPC.DAT", "create KEPC.NEW", "write KEPC.NEW 4096",
// "commit KEPC.NEW", "discard KEPC.NEW"), and a hook that runs before every
// operation a fault could strike, so that a test can act in the middle of
// one (ask for a break while the new file is written).
class FileJournal {
 public:
  void Add(Fault fault) { faults_.push_back({std::move(fault), 0}); }
  // Counts the operation; the fault that strikes it, if one does.
  std::optional<Fault> Strike(FileOperation operation, const std::string& name) {
    if (before_operation) before_operation(operation, name);
    for (Pending& pending : faults_) {
      if (pending.fault.operation != operation) continue;
      if (!pending.fault.name.empty() && pending.fault.name != name) continue;
      if (++pending.seen == pending.fault.nth) return pending.fault;
    }
    return std::nullopt;
  }
  void Record(std::string event) { events_.push_back(std::move(event)); }
  const std::vector<std::string>& events() const { return events_; }
  // Where the first event that begins with `event` stands; -1 when none
  // does.
  int IndexOf(const std::string& event) const {
    auto found = std::find_if(events_.begin(), events_.end(),
                              [&](const std::string& each) { return each.starts_with(event); });
    return found == events_.end() ? -1 : static_cast<int>(found - events_.begin());
  }

  std::function<void(FileOperation, const std::string&)> before_operation;

 private:
  struct Pending {
    Fault fault;
    int seen;
  };
  std::vector<Pending> faults_;
  std::vector<std::string> events_;
};

// `bytes` cut into pieces of `size` bytes, the last one shorter.
inline std::vector<std::string> PiecesOf(const std::string& bytes, std::size_t size) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < bytes.size(); at += size) pieces.push_back(bytes.substr(at, size));
  return pieces;
}

// Bytes in memory as a reader sees a file or a pipe: each read gives at most
// what is left of the current piece, so that a test chooses where the reads
// end. A source that may wait has its first `pieces_waiting` pieces there
// at once; a read of a later one would wait for its writer.
class MemorySource : public text::ByteSource {
 public:
  explicit MemorySource(std::vector<std::string> pieces, std::string name = "memory",
                        std::shared_ptr<FileJournal> journal = nullptr)
      : pieces_(std::move(pieces)), name_(std::move(name)), journal_(std::move(journal)) {}
  // `bytes` given `per_read` at a time (all at once by default).
  static std::unique_ptr<MemorySource> Of(const std::string& bytes,
                                          std::size_t per_read = SIZE_MAX) {
    return std::make_unique<MemorySource>(PiecesOf(bytes, per_read));
  }

  text::ReadResult Read(char* buffer, std::size_t count) override {
    if (journal_) {
      if (auto fault = journal_->Strike(FileOperation::kRead, name_)) {
        if (fault->out_of_memory) throw std::bad_alloc();
        return {0, fault->error};
      }
    }
    while (piece_ < pieces_.size() && taken_ == pieces_[piece_].size()) NextPiece();
    if (closed_ || piece_ == pieces_.size()) return {};
    std::size_t n = std::min(count, pieces_[piece_].size() - taken_);
    pieces_[piece_].copy(buffer, n, taken_);
    taken_ += n;
    given_ += n;
    if (taken_ == pieces_[piece_].size()) NextPiece();
    return {n, std::nullopt, false};
  }
  bool MayWait() const override { return may_wait; }
  bool BytesWaiting() const override { return !may_wait || piece_ < pieces_waiting; }
  void KeepWritersOut(text::WaitObserver*, const std::string&) override {
    if (journal_) journal_->Record("lock " + name_);
  }
  std::optional<text::FileKey> Identity() const override { return identity; }
  void Close() noexcept override {
    if (journal_ && !closed_) journal_->Record("close " + name_);
    closed_ = true;
  }
  // The bytes the reads gave so far.
  std::size_t given() const { return given_; }

  bool may_wait = false;
  std::size_t pieces_waiting = SIZE_MAX;
  std::optional<text::FileKey> identity;

 private:
  void NextPiece() {
    ++piece_;
    taken_ = 0;
  }

  std::vector<std::string> pieces_;
  std::string name_;
  std::shared_ptr<FileJournal> journal_;
  std::size_t piece_ = 0;
  std::size_t taken_ = 0;
  std::size_t given_ = 0;
  bool closed_ = false;
};

// One file: its bytes and its key. Names that lead to one file share it.
struct MemoryFile {
  std::string bytes;
  text::FileKey key;
  bool is_directory = false;
};

class MemoryFileSystem final : public run::FileSystem {
 public:
  // Makes the file `name`, or gives the file it leads to these bytes.
  void Put(const std::string& name, std::string bytes) {
    std::shared_ptr<MemoryFile>& file = files_[name];
    if (!file) file = std::make_shared<MemoryFile>(MemoryFile{{}, {1, ++last_key_number_}});
    file->bytes = std::move(bytes);
  }
  // `name` becomes another name of the file `existing`, as a link makes it.
  void Link(const std::string& existing, const std::string& name) {
    files_[name] = files_.at(existing);
  }
  void MakeDirectory(const std::string& name) {
    Put(name, {});
    files_[name]->is_directory = true;
  }
  bool Exists(const std::string& name) const { return files_.contains(name); }
  // The file's bytes, or "(missing)".
  std::string Contents(const std::string& name) const {
    auto found = files_.find(name);
    return found == files_.end() ? "(missing)" : found->second->bytes;
  }
  // Every name, in order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, file] : files_) names.push_back(name);
    return names;
  }
  // Standard input reads the file `name`, as a shell's redirection makes it.
  void StandardInputFrom(const std::string& name) { standard_input_ = files_.at(name); }

  void Fail(Fault fault) { journal_->Add(std::move(fault)); }
  FileJournal& journal() { return *journal_; }
  const std::vector<std::string>& events() const { return journal_->events(); }

  run::OpenedFile OpenForReading(const std::string& name, text::WaitObserver*) override {
    if (auto fault = journal_->Strike(FileOperation::kOpen, name)) {
      return {nullptr, fault->error, fault->lacks_resources};
    }
    auto found = files_.find(name);
    if (found == files_.end()) return {nullptr, NoSuchFile()};
    if (found->second->is_directory) return {nullptr, IsADirectory()};
    journal_->Record("open " + name);
    return {SourceOf(*found->second, name), {}, false};
  }
  std::unique_ptr<text::ByteSource> StandardInput() override {
    journal_->Record("open standard input");
    if (!standard_input_) return std::make_unique<MemorySource>(std::vector<std::string>{});
    return SourceOf(*standard_input_, "standard input");
  }
  bool StandardInputIsTerminal() override { return standard_input_is_terminal; }
  std::optional<text::FileKey> IdentityOf(const std::string& name) override {
    auto found = files_.find(name);
    if (found == files_.end()) return std::nullopt;
    return found->second->key;
  }
  // The new file takes its bytes at the commit: see MemoryCommit.
  std::unique_ptr<run::FileCommit> CreateForWriting(const std::string& name,
                                                    text::WaitObserver* observer) override;
  end::IoError OutOfMemoryError() const override { return OutOfMemory(); }

  bool standard_input_is_terminal = false;
  std::size_t read_size = SIZE_MAX;   // the most bytes one read gives
  std::size_t write_size = SIZE_MAX;  // the most bytes one write stores, at least 1

 private:
  // A source over the file's bytes as they are now.
  std::unique_ptr<text::ByteSource> SourceOf(const MemoryFile& file, const std::string& name) {
    auto source = std::make_unique<MemorySource>(PiecesOf(file.bytes, read_size), name, journal_);
    source->identity = file.key;
    return source;
  }

  std::map<std::string, std::shared_ptr<MemoryFile>> files_;
  std::shared_ptr<MemoryFile> standard_input_;
  std::shared_ptr<FileJournal> journal_ = std::make_shared<FileJournal>();
  std::uint64_t last_key_number_ = 0;
};

// The new file: its bytes go in, `write_size` at a time, only at the commit,
// and the file under the name (every name of it) takes them only once all
// are written. A fault or an end asked for meanwhile leaves it as it was.
class MemoryCommit final : public run::FileCommit {
 public:
  MemoryCommit(std::string name, MemoryFileSystem& files, std::size_t write_size,
               text::WaitObserver* observer)
      : name_(std::move(name)), files_(files), write_size_(write_size), observer_(observer) {}

  void Commit(std::string_view bytes) override {
    std::size_t at = 0;
    do {
      std::size_t count = std::min(write_size_, bytes.size() - at);
      Fail(FileOperation::kWrite, "write ");
      files_.journal().Record("write " + name_ + " " + std::to_string(count));
      at += count;
    } while (at < bytes.size());
    if (observer_) observer_->AfterWait();  // an end asked for during the writes
    Fail(FileOperation::kCommit, "commit ");
    files_.Put(name_, std::string(bytes));
    files_.journal().Record("commit " + name_);
  }
  void Discard() noexcept override { files_.journal().Record("discard " + name_); }

 private:
  void Fail(FileOperation operation, const std::string& verb) {
    if (auto fault = files_.journal().Strike(operation, name_)) {
      throw end::RunEnd::IoError(fault->error, verb + name_);
    }
  }

  std::string name_;
  MemoryFileSystem& files_;
  std::size_t write_size_;
  text::WaitObserver* observer_;
};

inline std::unique_ptr<run::FileCommit> MemoryFileSystem::CreateForWriting(
    const std::string& name, text::WaitObserver* observer) {
  if (auto fault = journal_->Strike(FileOperation::kCreate, name)) {
    throw end::RunEnd::IoError(fault->error, "create " + name);
  }
  journal_->Record("create " + name);
  return std::make_unique<MemoryCommit>(name, *this, write_size, observer);
}

}  // namespace solvarra::testing
