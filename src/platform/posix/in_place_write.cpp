#include "platform/posix/in_place_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "end/run_end.h"
#include "platform/posix/file_lock.h"
#include "platform/posix/signals.h"
#include "platform/posix/system_errors.h"

namespace solvarra::platform {

namespace {

using end::RunEnd;

// How far writing over a file in place got, for writing its bytes back.
struct InPlaceProgress {
  std::size_t stored = 0;  // bytes written over the file from its start
  bool truncated = false;  // the file was cut to the new length
};

// Another run reading or writing the same file holds its lock until it is
// done. A file system without locks is written unlocked; any other failure
// to lock ends the run before a byte is written.
void LockForWriting(OutputDescriptor& file) {
  int error = LockWaiting(file.fd(), LOCK_EX, file.name(), file.observer());
  if (error == 0 || LacksLocks(error)) return;
  file.Fail(error, "lock");
}

// Reads the whole file from its start into `earlier`; false when it was
// opened for writing alone.
bool ReadEarlierBytes(OutputDescriptor& file, std::string& earlier) {
  int access = ::fcntl(file.fd(), F_GETFL);
  if (access < 0) file.Fail(errno, "read");
  if ((access & O_ACCMODE) != O_RDWR) return false;
  if (::lseek(file.fd(), 0, SEEK_SET) != 0) file.Fail(errno, "read");
  char chunk[16 * 1024];
  for (;;) {
    ssize_t count = ::read(file.fd(), chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) {
      file.AfterWait();
      continue;
    }
    if (count < 0) file.Fail(errno, "read");
    if (count == 0) return true;
    earlier.append(chunk, static_cast<std::size_t>(count));
  }
}

void WriteOver(OutputDescriptor& file, std::string_view bytes, InPlaceProgress& progress) {
  if (::lseek(file.fd(), 0, SEEK_SET) != 0) file.Fail(errno, "write");
  file.StoreAll(bytes, progress.stored);
  progress.truncated = true;
  if (::ftruncate(file.fd(), static_cast<off_t>(bytes.size())) != 0) file.Fail(errno, "write");
  file.Sync("write");
}

// Writes back what writing over the file changed: the bytes from its start
// as far as the new ones reached (all of them once it was cut), and its
// length. A failure here is told after the first one.
void WriteBack(OutputDescriptor& file, const std::string& earlier, const InPlaceProgress& progress,
               RunEnd& failure) noexcept {
  std::size_t changed =
      progress.truncated ? earlier.size() : std::min(progress.stored, earlier.size());
  try {
    if (::lseek(file.fd(), 0, SEEK_SET) != 0) file.Fail(errno, "seek");
    std::size_t stored = 0;
    file.StoreAll(std::string_view(earlier).substr(0, changed), stored);
    if ((progress.truncated || progress.stored > earlier.size()) &&
        ::ftruncate(file.fd(), static_cast<off_t>(earlier.size())) != 0) {
      file.Fail(errno, "truncate");
    }
    file.Sync("sync");
  } catch (const RunEnd& second) {
    failure.undo_error = second.error;
    failure.undo_location = "restore " + file.name();
  } catch (...) {
    failure.undo_error = SystemError(ENOMEM);
    failure.undo_location = "restore " + file.name();
  }
}

}  // namespace

void WriteOverInPlace(OutputDescriptor& file, std::string_view bytes, bool locked) {
  if (!locked) LockForWriting(file);
  std::string earlier;
  bool readable = ReadEarlierBytes(file, earlier);
  // Nothing may end the process between the first byte written over the
  // file and its last byte, or its earlier bytes written back.
  SignalsHeldBack held_back;
  // Up to here nothing is written: a break or signal that came in the
  // lock's wait or the reading (which it need not cut short) ends the run
  // with the file as it was. One that comes from now on waits for the sync.
  file.AfterWait();
  InPlaceProgress progress;
  try {
    WriteOver(file, bytes, progress);
  } catch (RunEnd& failure) {
    if (readable) {
      WriteBack(file, earlier, progress, failure);
    } else if (progress.stored > 0 || progress.truncated) {
      // Its earlier bytes could not be read, so none could be written back:
      // the report's second line says the file is no longer the earlier one.
      failure.undo_error = SystemError(EACCES);
      failure.undo_location = "restore " + file.name();
    }
    file.Release();
    throw;
  }
  // The bytes are durable and stand: a signal held back meanwhile finds
  // the run's success.
  MarkNewFileInPlace();
  file.Release();  // and with the descriptor the lock goes
}

}  // namespace solvarra::platform
