#include "platform/windows/file_commit.h"

#include <random>

#include "end/run_end.h"
#include "platform/windows/names.h"
#include "platform/windows/system_errors.h"

namespace solvarra::platform {

namespace {

using end::RunEnd;

constexpr int kTemporaryNameAttempts = 100;
// The longest name of one directory entry.
constexpr std::size_t kMostNameCharacters = 255;
// ".NAME." and six characters: the name is cut so that the whole fits.
constexpr std::size_t kTemporaryNameExtra = 8;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Where the directory part of a path ends: after its last backslash or
// slash, or after the drive of a drive-relative name (C:KEPC.NEW).
std::size_t BaseNameStart(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  if (separator != std::wstring::npos) return separator + 1;
  return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// `.NAME.XXXXXX` beside the target, with six random characters.
std::wstring TemporaryName(const std::wstring& target, std::minstd_rand& random) {
  static constexpr wchar_t kLetters[] =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::size_t start = BaseNameStart(target);
  std::wstring base = target.substr(start);
  if (base.size() > kMostNameCharacters - kTemporaryNameExtra) {
    base.resize(kMostNameCharacters - kTemporaryNameExtra);
  }
  std::wstring name = target.substr(0, start) + L"." + base + L".";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters / sizeof(wchar_t) - 1)];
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

// The path of the file a symbolic link or junction leads to: that file is
// replaced, and the link stays a link.
std::wstring FinalPath(HANDLE file, const std::wstring& path) {
  if ((::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetFinalPathNameByHandleW(file, final_path.data(),
                                               static_cast<DWORD>(final_path.size()), 0);
    if (length == 0) return path;
    if (length < final_path.size()) {
      final_path.resize(length);
      return final_path;
    }
    final_path.resize(length);
  }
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

bool SetDeleteOnClose(HANDLE file, bool delete_on_close) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = delete_on_close ? TRUE : FALSE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

void WindowsFileCommit::Create(const std::string& name, WriteCall write_call,
                               text::WaitObserver* observer) {
  Discard();
  name_ = name;
  target_ = WideName(name);
  write_call_ = std::move(write_call);
  if (!write_call_) {
    write_call_ = [](HANDLE file, const void* bytes, DWORD count, DWORD* written) {
      return ::WriteFile(file, bytes, count, written, nullptr);
    };
  }
  observer_ = observer;
  // Opening the name for writing tells whether it can be replaced: a
  // read-only file is refused (5), and so is one that another program holds
  // open against writers (32); a missing directory gives 3.
  HANDLE existing = ::CreateFileW(target_.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    int error = LastError();
    if (error != ERROR_FILE_NOT_FOUND) throw RunEnd::IoError(SystemError(error), "create " + name_);
    existed_ = false;
    target_ = FullPath(target_);
    return CreateTemporary();
  }
  // The read-only attribute keeps every writer out, also one with the
  // privilege to write the file all the same.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(existing, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    ::CloseHandle(existing);
    throw RunEnd::IoError(SystemError(ERROR_ACCESS_DENIED), "create " + name_);
  }
  if (::GetFileType(existing) != FILE_TYPE_DISK) {
    direct_ = true;  // a device or a pipe: its bytes go to it at the commit
    file_ = existing;
    return;
  }
  existed_ = true;
  target_ = FinalPath(existing, FullPath(target_));
  ::CloseHandle(existing);
  RefuseUnlessReplaceable();
  CreateTemporary();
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
      int error = LastError();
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
  if (file_ == INVALID_HANDLE_VALUE) return;
  try {
    StoreAll(bytes);
    if (direct_) {
      CloseFile();
      return;
    }
    // The bytes must be on the disk before a name leads to them.
    if (!::FlushFileBuffers(file_)) Failed(SystemError(::GetLastError()), "write ");
    // The last moment at which a break or control event that came during
    // the writes still ends the run with the earlier file kept.
    if (observer_) observer_->AfterWait();
    KeepTemporary();
    PutInPlace();
  } catch (...) {
    Discard();
    throw;
  }
}

void WindowsFileCommit::StoreAll(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!write_call_(file_, bytes.data(), chunk, &written))
      Failed(SystemError(::GetLastError()), "write ");
    if (written == 0)
      throw RunEnd::IoError(end::IoError::Own(end::ErrorKind::kDiskFull), "write " + name_);
    bytes.remove_prefix(written);
  }
}

void WindowsFileCommit::KeepTemporary() {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // times of 0 stay as they are
  if (!SetDeleteOnClose(file_, false) ||
      !::SetFileInformationByHandle(file_, FileBasicInfo, &basic, sizeof basic)) {
    throw RunEnd::IoError(LastSystemError(), "write " + name_);
  }
  HANDLE file = file_;
  file_ = INVALID_HANDLE_VALUE;
  if (!::CloseHandle(file)) throw RunEnd::IoError(SystemError(::GetLastError()), "close " + name_);
}

void WindowsFileCommit::PutInPlace() {
  // ReplaceFileW gives the new file the replaced one's attributes and ACL.
  // A file that came or went since the making is met by the other call.
  auto replace = [&] {
    return ::ReplaceFileW(target_.c_str(), temporary_path_.c_str(), nullptr, 0, nullptr, nullptr);
  };
  auto move = [&] {
    return ::MoveFileExW(temporary_path_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH);
  };
  BOOL done = existed_ ? replace() : move();
  if (!done) {
    DWORD error = ::GetLastError();
    if (existed_ && error == ERROR_FILE_NOT_FOUND) done = move();
    if (!existed_ && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
      done = replace();
  }
  if (!done) Failed(LastSystemError(), "rename ");
  temporary_path_.clear();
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
  // Gone with its handle when it was marked; removed here when it was not,
  // or once the mark was taken off.
  if (!temporary_path_.empty()) ::DeleteFileW(temporary_path_.c_str());
  temporary_path_.clear();
}

}  // namespace solvarra::platform
