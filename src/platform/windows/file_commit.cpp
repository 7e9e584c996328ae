#include "platform/windows/file_commit.h"

#include <random>

#include "end/run_end.h"
#include "platform/windows/delete_on_close.h"
#include "platform/windows/file_identity.h"
#include "platform/windows/names.h"
#include "platform/windows/system_errors.h"
#include "text/temporary_name.h"

namespace solvarra::platform {

namespace {

using end::RunEnd;

using text::kTemporaryNameAttempts;
// The longest name of one directory entry.
constexpr std::size_t kMostNameCharacters = 255;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How long, and how often, a replace that another program's open of the
// file refuses is tried again.
constexpr ULONGLONG kReplaceRetryMilliseconds = 2000;
constexpr DWORD kReplaceRetryInterval = 50;
// How often a busy pipe is looked at again, and a control event heard.
constexpr DWORD kPipeWaitMilliseconds = 100;

// Where the directory part of a path ends: after its last backslash or
// slash, or after the drive of a drive-relative name (C:KEPC.NEW).
std::size_t BaseNameStart(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  if (separator != std::wstring::npos) return separator + 1;
  return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// `.NAME.XXXXXX` beside the target, with six random characters.
std::wstring TemporaryName(const std::wstring& target, std::minstd_rand& random) {
  std::size_t start = BaseNameStart(target);
  std::wstring name =
      target.substr(0, start) + text::TemporaryNamePrefix<wchar_t>(
                                    std::wstring_view(target).substr(start), kMostNameCharacters);
  text::AppendTemporaryNameCharacters(name, random);
  return name;
}

// Seeds differ from run to run and between runs started at once.
std::minstd_rand NameRandom() {
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  auto seed =
      static_cast<std::uint64_t>(counter.QuadPart) ^ (std::uint64_t{::GetCurrentProcessId()} << 32);
  return std::minstd_rand(static_cast<std::uint_fast32_t>(seed ^ (seed >> 32)));
}

bool NameIsFree(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
         ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

// A name beside the target that no file has: the replace would overwrite
// a file under its backup name.
std::wstring FreeTemporaryName(const std::wstring& target) {
  std::minstd_rand random = NameRandom();
  std::wstring name = TemporaryName(target, random);
  for (int attempt = 1; attempt < kTemporaryNameAttempts && !NameIsFree(name); ++attempt) {
    name = TemporaryName(target, random);
  }
  return name;
}

// The full path of a name: the temporary file's directory is then plain
// (a drive-relative C:KEPC.NEW too), and ReplaceFileW wants one.
std::wstring FullPath(const std::wstring& name) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    DWORD length =
        ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return name;
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);
  }
}

CommitCalls WithSystemCalls(CommitCalls calls) {
  if (!calls.write) {
    calls.write = [](HANDLE file, const void* bytes, DWORD count, DWORD* written) {
      return ::WriteFile(file, bytes, count, written, nullptr);
    };
  }
  if (!calls.flush) calls.flush = [](HANDLE file) { return ::FlushFileBuffers(file); };
  if (!calls.close) calls.close = [](HANDLE file) { return ::CloseHandle(file); };
  if (!calls.replace) {
    calls.replace = [](const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup) {
      return ::ReplaceFileW(replaced, replacement, backup, 0, nullptr, nullptr);
    };
  }
  return calls;
}

// Opening a name for writing tells whether it can be replaced: a read-only
// file is refused (5), and so is one that another program holds open
// against writers (32); a missing directory gives 3.
HANDLE OpenExisting(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Refusals of a replace that last only while another program has the file
// open: the replace is tried again.
bool IsPassingRefusal(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

bool SetHidden(HANDLE file, bool hidden) {
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
  return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

}  // namespace

void WindowsFileCommit::Create(const std::string& name, CommitCalls calls,
                               text::WaitObserver* observer) {
  Discard();
  name_ = name;
  target_ = WideName(name);
  calls_ = WithSystemCalls(std::move(calls));
  observer_ = observer;
  if (std::optional<std::wstring> pipe = PipeName(target_)) return LookAtPipe(*pipe);
  HANDLE existing = OpenExisting(target_);
  if (existing != INVALID_HANDLE_VALUE && ::GetFileType(existing) != FILE_TYPE_DISK) {
    direct_ = true;  // a device or a pipe: its bytes go to it at the commit
    file_ = existing;
    return;
  }
  if (existing != INVALID_HANDLE_VALUE) ::CloseHandle(existing);
  // Taken before the file is looked at: another run's replace may have the
  // name away for a moment.
  lock_.Take(FullPath(target_), name_, observer_);
  existing = OpenExisting(target_);
  if (existing == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND)
      throw RunEnd::IoError(OpenError(error, target_), "create " + name_);
    ResolveNewName();
  } else {
    TakeExisting(existing);
  }
  lock_.Take(target_, name_, observer_);
  if (existed_) RefuseUnlessReplaceable();
  CreateTemporary();
}

// A pipe without a server is refused now; one whose every instance is busy
// is waited for at the commit. WaitNamedPipeW tells either without a
// connection.
void WindowsFileCommit::LookAtPipe(const std::wstring& pipe) {
  if (!::WaitNamedPipeW(pipe.c_str(), 1) && ::GetLastError() != ERROR_SEM_TIMEOUT) {
    throw RunEnd::IoError(LastSystemError(), "create " + name_);
  }
  target_ = pipe;
  pipe_ = true;
  direct_ = true;
}

// The pipe's one connection, for its bytes. While every instance of it is
// busy the open waits, the screen shown first; a control event ends that.
void WindowsFileCommit::OpenPipe() {
  for (bool waited = false;; waited = true) {
    file_ = ::CreateFileW(target_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ != INVALID_HANDLE_VALUE) return;
    if (::GetLastError() != ERROR_PIPE_BUSY) Failed(LastSystemError(), "create ");
    if (observer_ && !waited) observer_->BeforeWait();
    ::WaitNamedPipeW(target_.c_str(), kPipeWaitMilliseconds);
    if (observer_) observer_->AfterWait();
  }
}

void WindowsFileCommit::TakeExisting(HANDLE existing) {
  // The read-only attribute keeps every writer out, also one with the
  // privilege to write the file all the same.
  BY_HANDLE_FILE_INFORMATION info{};
  bool read_only = ::GetFileInformationByHandle(existing, &info) &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  std::optional<std::wstring> final_path = FinalPathOf(existing);
  ::CloseHandle(existing);
  if (read_only) throw RunEnd::IoError(SystemError(ERROR_ACCESS_DENIED), "create " + name_);
  existed_ = true;
  target_ = final_path.value_or(FullPath(target_));
}

// A name that leads to no file: the file is made there for a moment, so that
// the system tells the path it takes (a dangling link's target, the
// directory's letters as they are on the disk), and removed at once.
void WindowsFileCommit::ResolveNewName() {
  existed_ = false;
  target_ = FullPath(target_);
  HANDLE made =
      ::CreateFileW(target_.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (made != INVALID_HANDLE_VALUE) {
    target_ = FinalPathOf(made).value_or(target_);
    ::CloseHandle(made);
    return;
  }
  DWORD error = ::GetLastError();
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
    throw RunEnd::IoError(SystemError(error), "create " + name_);
  }
  ResolveDanglingLink();
}

// A name that exists and yet leads to no file is a dangling symbolic link
// that the system would not make a file anew through (Wine's): its target
// is made through it, and removed by its own path (removing it through the
// link would take the link).
void WindowsFileCommit::ResolveDanglingLink() {
  HANDLE made = ::CreateFileW(target_.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (made == INVALID_HANDLE_VALUE) throw RunEnd::IoError(LastSystemError(), "create " + name_);
  std::optional<std::wstring> final_path = FinalPathOf(made);
  LARGE_INTEGER size{};
  bool empty = ::GetFileSizeEx(made, &size) && size.QuadPart == 0;
  ::CloseHandle(made);
  if (!final_path) throw RunEnd::IoError(SystemError(ERROR_PATH_NOT_FOUND), "create " + name_);
  target_ = *final_path;
  // A file with bytes came under the name meanwhile: it is replaced as any.
  existed_ = !empty;
  if (empty) ::DeleteFileW(target_.c_str());
}

// The replace at the commit renames the file aside, so a program that holds
// it open without sharing that (as many share only reading and writing)
// would make it fail after every question; it is refused now instead (32).
void WindowsFileCommit::RefuseUnlessReplaceable() {
  HANDLE probe = ::CreateFileW(target_.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) throw RunEnd::IoError(LastSystemError(), "create " + name_);
  ::CloseHandle(probe);
}

void WindowsFileCommit::CreateTemporary() {
  std::minstd_rand random = NameRandom();
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::wstring path = TemporaryName(target_, random);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      throw RunEnd::IoError(SystemError(error), "create " + name_);
    }
    file_ = file;
    temporary_path_ = path;
    // From here on the system removes it when the handle closes, however the
    // process ends. Where that cannot be asked for, Discard removes it.
    SetDeleteOnClose(file_, true);
    return;
  }
  throw RunEnd::IoError(SystemError(ERROR_FILE_EXISTS), "create " + name_);
}

void WindowsFileCommit::Commit(std::string_view bytes) {
  if (file_ == INVALID_HANDLE_VALUE && !pipe_) return;
  try {
    if (pipe_) OpenPipe();
    StoreAll(bytes);
    if (direct_) {
      HANDLE device = file_;
      file_ = INVALID_HANDLE_VALUE;
      if (!calls_.close(device)) Failed(LastSystemError(), "close ");
      return;
    }
    // The bytes must be on the disk before a name leads to them.
    if (!calls_.flush(file_)) Failed(LastSystemError(), "write ");
    // The last moment at which a break or control event that came during
    // the writes still ends the run with the earlier file kept.
    if (observer_) observer_->AfterWait();
    PutInPlace();
    lock_.Release();
  } catch (...) {
    Discard();
    throw;
  }
}

void WindowsFileCommit::StoreAll(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!calls_.write(file_, bytes.data(), chunk, &written)) Failed(LastSystemError(), "write ");
    if (written == 0)
      throw RunEnd::IoError(end::IoError::Own(end::ErrorKind::kDiskFull), "write " + name_);
    bytes.remove_prefix(written);
  }
}

void WindowsFileCommit::KeepTemporary() {
  if (!SetDeleteOnClose(file_, false) || !SetHidden(file_, false)) {
    throw RunEnd::IoError(LastSystemError(), "write " + name_);
  }
  HANDLE file = file_;
  file_ = INVALID_HANDLE_VALUE;
  if (!calls_.close(file)) throw RunEnd::IoError(LastSystemError(), "close " + name_);
}

// Opened again, hidden and marked for deletion: a failed replace leaves the
// temporary file as it stood before. Where that fails, Discard removes it by
// its name.
void WindowsFileCommit::MarkTemporaryAgain() noexcept {
  HANDLE file = ::CreateFileW(temporary_path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  file_ = file;
  SetHidden(file_, true);
  SetDeleteOnClose(file_, true);
}

// The replace opens the temporary file for itself alone, so it is closed,
// and unmarked, for the call alone: a process that ends while a refused
// replace waits to be tried again leaves no temporary file. The call's own
// error stays the last error.
bool WindowsFileCommit::PutUnmarked(const std::function<BOOL()>& put) {
  KeepTemporary();
  if (put()) {
    temporary_path_.clear();
    return true;
  }
  DWORD error = ::GetLastError();
  MarkTemporaryAgain();
  ::SetLastError(error);
  return false;
}

void WindowsFileCommit::PutInPlace() {
  auto move_in = [this] {
    return ::MoveFileExW(temporary_path_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH);
  };
  if (!existed_) {
    if (PutUnmarked(move_in)) return;
    DWORD error = ::GetLastError();
    // A file that came under the name since the making is replaced.
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
      Failed(SystemError(error), "rename ");
  }
  std::wstring backup = FreeTemporaryName(target_);
  ULONGLONG give_up = ::GetTickCount64() + kReplaceRetryMilliseconds;
  for (;;) {
    if (PutUnmarked([&] {
          return calls_.replace(target_.c_str(), temporary_path_.c_str(), backup.c_str());
        })) {
      ::DeleteFileW(backup.c_str());
      return;
    }
    DWORD error = ::GetLastError();
    if (!PutBackReplaced(backup)) {
      // The earlier file stands only under the backup name: the report
      // says where, and nothing removes it.
      RunEnd failure = RunEnd::IoError(SystemError(error), "rename " + name_);
      failure.undo_error = LastSystemError();
      failure.undo_location = "restore " + name_ + " from " + Cp437Text(backup);
      throw failure;
    }
    // A file removed since the making: the new one takes its name.
    if (NameIsFree(target_) && NameIsFree(backup) && PutUnmarked(move_in)) return;
    if (!IsPassingRefusal(error) || ::GetTickCount64() >= give_up) {
      Failed(SystemError(error), "rename ");
    }
    ::Sleep(kReplaceRetryInterval);
    if (observer_) observer_->AfterWait();  // a control event ends the retries
  }
}

bool WindowsFileCommit::PutBackReplaced(const std::wstring& backup) noexcept {
  if (!NameIsFree(target_) || NameIsFree(backup)) return true;
  return ::MoveFileExW(backup.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH);
}

// A call of the commit that failed: the end a control event asked for when
// the event cut it short, else the I/O error.
void WindowsFileCommit::Failed(end::IoError error, const char* operation) {
  if (observer_ && error.system_number() == ERROR_OPERATION_ABORTED) observer_->AfterWait();
  throw RunEnd::IoError(std::move(error), operation + name_);
}

void WindowsFileCommit::CloseFile() noexcept {
  if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

void WindowsFileCommit::Discard() noexcept {
  CloseFile();
  direct_ = false;
  pipe_ = false;
  existed_ = false;
  // Gone with its handle when it was marked; removed here when it was not,
  // or once the mark was taken off.
  if (!temporary_path_.empty()) ::DeleteFileW(temporary_path_.c_str());
  temporary_path_.clear();
  lock_.Release();
}

}  // namespace solvarra::platform
