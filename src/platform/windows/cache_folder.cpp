/*
 * Keeps named files in one folder of the user's profile and lets a caller read, measure, date,
 * replace and lock them. Prepare makes and checks the folder; the other operations build the path
 * from the environment on each call and create no folder. Replacement goes through a temporary
 * file that is renamed once complete, so the final name is not given to a half-written copy.
 * Locking is separate: no other operation here takes the lock, so callers that must exclude each
 * other hold it themselves.
 */
#include "platform/windows/cache_folder.h"

#include <windows.h>

#include <algorithm>
#include <thread>

#include "platform/windows/delete_on_close.h"
#include "platform/windows/handle_source.h"
#include "platform/windows/names.h"
#include "platform/windows/system_errors.h"

namespace solvarra::platform {

namespace {

// With this sharing an open handle shuts nobody out; Lock excludes others by its byte lock, not by
// the open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// %LOCALAPPDATA%, empty when it is not set.
std::wstring LocalAppData() {
  wchar_t buffer[MAX_PATH];
  DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
  // When the value does not fit, the call returns the size needed, so a length of MAX_PATH or more
  // means the buffer is unusable and counts as not set.
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(buffer, length);
}

// Without the variable this would name a folder at the root of the current drive, so Location and
// Prepare test LocalAppData first.
std::wstring Folder() { return LocalAppData() + L"\\solvarra\\cache"; }

// Holds the lock for as long as it lives: closing the handle releases it, and the file itself
// stays.
class HandleLock final : public run::CacheLock {
 public:
  explicit HandleLock(HANDLE file) : file_(file) {}
  ~HandleLock() override { ::CloseHandle(file_); }

 private:
  HANDLE file_;
};

// 100 ns ticks since 1601, as the file times count.
std::int64_t Ticks(const FILETIME& time) {
  // Widened before the shift, since a DWORD has only 32 bits: high 1 and low 5 give 4294967301.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

bool CreateFolder(const std::wstring& path) {
  return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// Writes the whole of `bytes` to `file`, in pieces of at most 1 MiB.
std::optional<end::IoError> WriteWhole(HANDLE file, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    // The minimum is taken before the cast, so the size always fits a DWORD: 2,500,000 bytes go
    // out as 1,048,576, 1,048,576 and 402,848.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return LastSystemError();
    // A write that stores nothing would loop for ever.
    if (written == 0) return SystemError(ERROR_WRITE_FAULT);
    done += written;
  }
  return std::nullopt;
}

}  // namespace

std::string WindowsCacheFolder::Location() const {
  // This text is for display; files are opened through WidePathOf.
  return LocalAppData().empty() ? "%LOCALAPPDATA%\\solvarra\\cache" : Cp437Text(Folder());
}

std::wstring WindowsCacheFolder::WidePathOf(const std::string& name) const {
  return Folder() + L"\\" + WideName(name);
}

run::OpenedFile WindowsCacheFolder::OpenForReading(const std::string& name) {
  HANDLE file = ::CreateFileW(WidePathOf(name).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {nullptr, LastSystemError(), false};
  return {std::make_unique<HandleSource>(file, true), {}, false};
}

std::optional<end::IoError> WindowsCacheFolder::Prepare() {
  if (LocalAppData().empty()) return SystemError(ERROR_ENVVAR_NOT_FOUND);
  // Parent first, because CreateDirectoryW makes only the last folder of a path.
  if (!CreateFolder(LocalAppData() + L"\\solvarra") || !CreateFolder(Folder()))
    return LastSystemError();
  // These are the attributes of a link itself, not of its target. A junction also has the
  // directory bit, so the directory test alone would let it pass.
  DWORD attributes = ::GetFileAttributesW(Folder().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastSystemError();
  // A link would lead the copies elsewhere.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return end::IoError::OfSystem(ERROR_ACCESS_DENIED, "it is a junction or symbolic link");
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SystemError(ERROR_DIRECTORY);
  return std::nullopt;
}

std::unique_ptr<run::CacheLock> WindowsCacheFolder::Lock(const std::string& name,
                                                         text::WaitObserver* observer,
                                                         end::IoError& error) {
  HANDLE file = ::CreateFileW(WidePathOf(name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastSystemError();
    return nullptr;
  }
  // Tried again every tenth of a second, so that a break ends the wait.
  bool waited = false;
  for (;;) {
    // Offset 0 and length 1 lock the first byte, which works even when the file is empty.
    OVERLAPPED at{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
      break;
    if (::GetLastError() != ERROR_LOCK_VIOLATION) {
      error = LastSystemError();
      ::CloseHandle(file);
      return nullptr;
    }
    // BeforeWait comes once, AfterWait after every pause: a lock freed after 250 ms is got on the
    // fourth try, with three AfterWait calls.
    if (observer && !waited) observer->BeforeWait();
    waited = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    try {
      if (observer) observer->AfterWait();
    } catch (...) {
      ::CloseHandle(file);
      throw;
    }
  }
  return std::make_unique<HandleLock>(file);
}

std::optional<std::string> WindowsCacheFolder::Read(const std::string& name) {
  HANDLE file = ::CreateFileW(WidePathOf(name).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD count = 0;
  bool ok = true;
  // Success with a count of 0 is the end of the file. A failure midway drops what was read, while
  // an empty file gives an empty string.
  while ((ok = ::ReadFile(file, buffer, sizeof buffer, &count, nullptr)) && count > 0) {
    bytes.append(buffer, count);
  }
  ::CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<std::int64_t> WindowsCacheFolder::SecondsSinceModified(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(WidePathOf(name).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  // Ten million ticks make a second and the fraction is dropped, so 25,000,000 ticks give 2. A
  // file dated in the future gives a negative age.
  return (Ticks(now) - Ticks(data.ftLastWriteTime)) / 10'000'000;
}

std::optional<std::uint64_t> WindowsCacheFolder::SizeOf(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(WidePathOf(name).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

std::optional<end::IoError> WindowsCacheFolder::MarkModifiedNow(const std::string& name) {
  HANDLE file = ::CreateFileW(WidePathOf(name).c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastSystemError();
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  std::optional<end::IoError> error;
  // The null pointers leave the creation and access times as they are.
  if (!::SetFileTime(file, nullptr, nullptr, &now)) error = LastSystemError();
  ::CloseHandle(file);
  return error;
}

std::optional<end::IoError> WindowsCacheFolder::Keep(const std::string& name,
                                                     std::string_view bytes) {
  // Process id and counter keep concurrent writers apart, as in "name.part-1234-1". CREATE_NEW
  // refuses a name already present, and that return leaves the existing file alone.
  std::wstring temporary = WidePathOf(name + ".part-" + std::to_string(::GetCurrentProcessId()) +
                                      "-" + std::to_string(++temporaries_));
  HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastSystemError();
  // Marked for deletion until whole, so that a run killed meanwhile leaves no
  // part of the copy; where the system cannot mark it, it is kept as before.
  bool marked = SetDeleteOnClose(file, true);
  std::optional<end::IoError> error = WriteWhole(file, bytes);
  if (!error && !::FlushFileBuffers(file)) error = LastSystemError();
  // The mark must go before the handle closes, or closing would delete the finished copy.
  if (!error && marked && !SetDeleteOnClose(file, false)) error = LastSystemError();
  ::CloseHandle(file);
  // The rename comes after the close because the file was opened without sharing.
  if (!error && !::MoveFileExW(temporary.c_str(), WidePathOf(name).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastSystemError();
  }
  if (error) ::DeleteFileW(temporary.c_str());
  return error;
}

}  // namespace solvarra::platform
