// What the tests need of the system they run on, in the Windows build: a
// working directory of their own, whether a name exists, and the Windows
// file system for the sessions. It stands first on the build's include
// path, in place of the POSIX form in tests/support/.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/windows/windows_file_system.h"

namespace solvarra::testing {

using TestFileSystem = platform::WindowsFileSystem;

// A fresh directory that is the working directory while the object lives.
class TempDir {
 public:
  TempDir() {
    namespace fs = std::filesystem;
    previous_ = fs::current_path();
    fs::path base = fs::temp_directory_path();
    for (unsigned attempt = 0;; ++attempt) {
      fs::path candidate =
          base / ("solvarra-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                  std::to_string(::GetTickCount64() % 100000) + "-" + std::to_string(attempt));
      if (fs::create_directory(candidate)) {
        path_ = candidate.string();
        break;
      }
    }
    fs::current_path(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    // Read-only files are made writable first, as the tests leave some.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

inline bool FileExists(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

// The bytes of a file named in UTF-16, or "(missing)".
inline std::string ReadWide(const std::wstring& name) {
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  std::string bytes;
  char buffer[4096];
  DWORD count;
  while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
    bytes.append(buffer, count);
  ::CloseHandle(file);
  return bytes;
}

}  // namespace solvarra::testing
