// The descriptor the new file's bytes go to, with what every way of writing
// them shares: the name for the report, the call that stores bytes, and the
// observer that hears of the waits.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "text/wait_observer.h"

namespace solvarra::platform {

// The system call the new file's bytes are stored with; tests replace it to
// make writes fail.
using WriteCall = std::function<ssize_t(int fd, const void* bytes, std::size_t count)>;

class OutputDescriptor {
 public:
  OutputDescriptor() = default;
  ~OutputDescriptor() { Release(); }
  OutputDescriptor(const OutputDescriptor&) = delete;
  OutputDescriptor& operator=(const OutputDescriptor&) = delete;

  // Names the output for the report; `write_call` empty stores with write().
  void Prepare(std::string name, WriteCall write_call, text::WaitObserver* observer);

  void Take(int fd) { fd_ = fd; }
  int fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  text::WaitObserver* observer() const { return observer_; }
  // The observer hears that a signal cut a wait or call short: a break or a
  // termination signal may end the run there.
  void AfterWait() const {
    if (observer_) observer_->AfterWait();
  }

  // Writes `bytes` at the descriptor's offset; `stored` counts the bytes
  // that reached the file, also when a write fails.
  void StoreAll(std::string_view bytes, std::size_t& stored);
  // Makes the file's bytes durable. A file system that cannot sync a file
  // (or a file that needs none) has nothing more to do.
  void Sync(const std::string& operation);
  // Closes the descriptor; a close that fails is a failed write.
  void Close();
  // Closes the descriptor, if open, whatever the close gives.
  void Release() noexcept;
  // Ends the run with `error` (an errno value) at "OPERATION NAME".
  [[noreturn]] void Fail(int error, const std::string& operation) const;

 private:
  std::string name_;  // as given, for messages
  int fd_ = -1;
  WriteCall write_call_;
  text::WaitObserver* observer_ = nullptr;
};

}  // namespace solvarra::platform
