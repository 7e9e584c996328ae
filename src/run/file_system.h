// What the run asks of the system's files: opening the files it reads, and
// putting the new file in place. The platform implements it; the run knows
// no system call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "end/io_error.h"
#include "text/byte_source.h"
#include "text/wait_observer.h"

namespace solvarra::run {

// A file to read, or why it did not open.
struct OpenedFile {
  std::unique_ptr<text::ByteSource> source;  // null when it did not open
  end::IoError error;                        // why it did not open
  // The system ran out of descriptors or memory: asking for another name
  // would fail the same way.
  bool lacks_resources = false;
};

// The new file under its name, from its making at file selection to the
// commit. Whatever stood under the name stays as it was until Commit, and at
// every end but a commit that went through.
class FileCommit {
 public:
  virtual ~FileCommit() = default;
  // Stores `bytes` durably and puts them under the name as the file that
  // stood there, if any: its owner, permissions and other names kept.
  // Throws the I/O error; what stood under the name then still stands there,
  // unless the end thrown says that writing its earlier bytes back failed.
  virtual void Commit(std::string_view bytes) = 0;
  // Drops the new file.
  virtual void Discard() noexcept = 0;
  // For a run whose output is the file it reads first: holds the file under
  // the name against every other run from now until the commit or the drop,
  // waiting first while another run holds it (the observer given at the
  // making hears of that wait, ends it and limits it). True when the turn is
  // taken here, so that the file is to be opened again, as another run may
  // have put its own in place meanwhile, and read without a lock of its
  // own: the turn keeps writers out. False where the system keeps the turn
  // from the making on, or the file takes no lock.
  virtual bool TakeTurn() { return false; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the named file for reading. A directory and a terminal (it holds
  // the user's keys, and reading it as a file would wait for them unseen)
  // do not open. The open of a FIFO waits for its writer; `observer` hears
  // of that wait before it begins and of the signals that cut it short.
  virtual OpenedFile OpenForReading(const std::string& name, text::WaitObserver* observer) = 0;
  // The process's standard input, never closed by the reader.
  virtual std::unique_ptr<text::ByteSource> StandardInput() = 0;
  // Whether standard input is the terminal, which holds keys, not sets.
  virtual bool StandardInputIsTerminal() = 0;
  // The identity of the file `name` leads to, symbolic links followed;
  // nothing when there is none or it cannot be looked up.
  virtual std::optional<text::FileKey> IdentityOf(const std::string& name) = 0;
  // Prepares the new file under `name`. Throws the I/O error (location
  // "create NAME") when the name cannot be written. `observer` hears of every
  // wait (the open of a FIFO, a lock, a write).
  virtual std::unique_ptr<FileCommit> CreateForWriting(const std::string& name,
                                                       text::WaitObserver* observer) = 0;
  // The system's number and words for memory that ran out, for the report
  // of a run that ends so.
  virtual end::IoError OutOfMemoryError() const = 0;
};

}  // namespace solvarra::run
