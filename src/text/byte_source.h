// Where a text reader's bytes come from: a file, a pipe, standard input. The
// platform opens them; the reader decides when to read and tells its
// observer of the waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "end/io_error.h"
#include "text/wait_observer.h"

namespace solvarra::text {

// Which file a name or an open file is: the volume it lives on and its
// number there. Two names with the same key lead to one file, whatever links
// lead there.
struct FileKey {
  std::uint64_t volume = 0;
  std::uint64_t number = 0;
  friend bool operator==(const FileKey&, const FileKey&) = default;
};

// What a read gave: `count` bytes (0 at the end), or the error it failed
// with; `interrupted` when a signal cut the wait short before any byte.
struct ReadResult {
  std::size_t count = 0;
  std::optional<end::IoError> error;
  bool interrupted = false;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads at most `count` bytes into `buffer`, waiting for them when the
  // source may wait.
  virtual ReadResult Read(char* buffer, std::size_t count) = 0;
  // Whether a read can wait for a writer: a pipe, a FIFO, a device.
  virtual bool MayWait() const = 0;
  // Whether a read would return at once.
  virtual bool BytesWaiting() const = 0;
  // Keeps another run from writing the file `name` while it is read (a
  // shared lock), waiting while one writes it or holds it to replace it;
  // `observer` hears of that wait, ends it on a signal and limits it. A
  // file system without locks is read unlocked; a lock that fails otherwise
  // ends the run (location "lock NAME").
  virtual void KeepWritersOut(WaitObserver* observer, const std::string& name) = 0;
  // The open file's key, when the system can tell it.
  virtual std::optional<FileKey> Identity() const = 0;
  // Gives the lock up, then the file. Reading after it gives nothing.
  virtual void Close() noexcept = 0;
};

}  // namespace solvarra::text
