#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include "platform/windows/file_identity.h"
#include "platform/windows/handle_source.h"
#include "platform/windows/names.h"
#include "platform/windows/system_errors.h"

namespace solvarra::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Errors of an open that any other name would meet as well.
bool LacksResources(DWORD error) {
  return error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NOT_ENOUGH_MEMORY ||
         error == ERROR_OUTOFMEMORY || error == ERROR_NO_SYSTEM_RESOURCES;
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode);
}

}  // namespace

run::OpenedFile WindowsFileSystem::OpenForReading(const std::string& name,
                                                  text::WaitObserver* observer) {
  // The open of a named pipe's client does not wait, so the screen need not
  // be shown first; a directory does not open without backup semantics.
  (void)observer;
  std::wstring path = WideName(name);
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    return {nullptr, OpenError(error, path), LacksResources(error)};
  }
  // The console holds the user's keys; reading it as a file would wait for
  // them unseen.
  if (IsConsole(file)) {
    ::CloseHandle(file);
    return {nullptr, end::IoError::Own(end::ErrorKind::kIsTerminal), false};
  }
  return {Noted(std::make_unique<HandleSource>(file, true)), {}, false};
}

std::unique_ptr<text::ByteSource> WindowsFileSystem::StandardInput() {
  return Noted(std::make_unique<HandleSource>(::GetStdHandle(STD_INPUT_HANDLE), false));
}

std::unique_ptr<text::ByteSource> WindowsFileSystem::Noted(
    std::unique_ptr<text::ByteSource> source) {
  if (std::optional<text::FileKey> identity = source->Identity()) {
    read_identities_.push_back(*identity);
  }
  return source;
}

bool WindowsFileSystem::StandardInputIsTerminal() {
  return IsConsole(::GetStdHandle(STD_INPUT_HANDLE));
}

std::optional<text::FileKey> WindowsFileSystem::IdentityOf(const std::string& name) {
  // No access asked for: the identity of a file that another program holds
  // open, or that may not be read, is still known. Backup semantics open a
  // directory too; links are followed. A named pipe is no file read, and
  // opening it would be a connection its server sees.
  if (PipeName(WideName(name))) return std::nullopt;
  HANDLE file = ::CreateFileW(WideName(name).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<text::FileKey> identity = IdentityOfHandle(file);
  ::CloseHandle(file);
  if (!identity) return identity;
  for (const text::FileKey& read : read_identities_) {
    if (MayBeSameFile(read, *identity)) return read;
  }
  return identity;
}

std::unique_ptr<run::FileCommit> WindowsFileSystem::CreateForWriting(const std::string& name,
                                                                     text::WaitObserver* observer) {
  auto commit = std::make_unique<WindowsFileCommit>();
  commit->Create(name, calls_, observer);
  return commit;
}

end::IoError WindowsFileSystem::OutOfMemoryError() const {
  return SystemError(ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace solvarra::platform
