#include "platform/windows/handle_source.h"

#include <climits>

#include "platform/windows/file_identity.h"
#include "platform/windows/system_errors.h"
#include "text/lock_wait.h"

namespace solvarra::platform {

namespace {

// How often a lock held by another program is tried again.
constexpr DWORD kLockRetryMilliseconds = 50;

// Locks the whole file, however long it grows.
constexpr DWORD kWholeFile = MAXDWORD;

}  // namespace

HandleSource::HandleSource(HANDLE handle, bool owns) : handle_(handle), owns_(owns) {
  DWORD type = ::GetFileType(handle_);
  may_wait_ = type != FILE_TYPE_DISK;
  is_pipe_ = type == FILE_TYPE_PIPE;
  identity_ = IdentityOfHandle(handle_);
}

text::ReadResult HandleSource::Read(char* buffer, std::size_t count) {
  if (handle_ == INVALID_HANDLE_VALUE) return {};
  DWORD wanted = count > INT_MAX ? INT_MAX : static_cast<DWORD>(count);
  DWORD got = 0;
  if (::ReadFile(handle_, buffer, wanted, &got, nullptr)) return {got, {}, false};
  DWORD error = ::GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {};
  return {0, SystemError(error), error == ERROR_OPERATION_ABORTED};
}

bool HandleSource::BytesWaiting() const {
  // A disk file answers true without a peek, a console or other device false; only a pipe is
  // asked.
  if (!is_pipe_) return !may_wait_;
  DWORD available = 0;
  // A pipe whose writer left reads its end at once; so does an error.
  if (!::PeekNamedPipe(handle_, nullptr, 0, nullptr, &available, nullptr)) return true;
  return available > 0;
}

void HandleSource::KeepWritersOut(text::WaitObserver* observer, const std::string& name) {
  if (handle_ == INVALID_HANDLE_VALUE || locked_ || may_wait_) return;
  OVERLAPPED whole{};
  // A failure other than another's lock means no locks here: read unlocked.
  auto try_lock = [&] {
    locked_ =
        ::LockFileEx(handle_, LOCKFILE_FAIL_IMMEDIATELY, 0, kWholeFile, kWholeFile, &whole) != 0;
    return locked_ || ::GetLastError() != ERROR_LOCK_VIOLATION;
  };
  // A control event ends the wait through the observer.
  text::WaitForLock(observer, name, try_lock, [] { ::Sleep(kLockRetryMilliseconds); });
}

void HandleSource::Close() noexcept {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  if (locked_) {
    // The range must match the locked one, from offset 0, and be released while the handle is
    // still open.
    OVERLAPPED whole{};
    ::UnlockFileEx(handle_, 0, kWholeFile, kWholeFile, &whole);
  }
  locked_ = false;
  if (owns_) ::CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace solvarra::platform
