// Where a text reader's bytes come from: a file, a pipe, standard input. The
// platform opens them; the reader decides when to read and tells its
// observer of the waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/wait_observer.h"

namespace solvarra::text {

// Which file a name or an open file is: two names with the same identity
// lead to one file, whatever links lead there.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a read gave: `count` bytes (0 at the end), or the system's error
// number; `interrupted` when a signal cut the wait short before any byte.
struct ReadResult {
  std::size_t count = 0;
  int error = 0;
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
  // Takes a shared lock on the file, waiting while another run holds it for
  // writing; `observer` hears of that wait and ends it on a signal. A file
  // system without locks is read unlocked.
  virtual void LockForReading(WaitObserver* observer) = 0;
  // The open file's identity, when the system can tell it.
  virtual std::optional<FileIdentity> Identity() const = 0;
  // Gives the lock up, then the file. Reading after it gives nothing.
  virtual void Close() noexcept = 0;
};

}  // namespace solvarra::text
