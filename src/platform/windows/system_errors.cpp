#include "platform/windows/system_errors.h"

#include <windows.h>

#include "platform/windows/names.h"

namespace solvarra::platform {

namespace {

// The system's words for a GetLastError number, without the full stop and
// line break that Windows ends them with, in CP437 as the report's names
// are: "Access denied". "Error NNN" when the system has none.
std::string SystemReason(int error_number) {
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_number), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // The text is copied before its system-allocated buffer is freed; a failed lookup leaves the
  // pointer null and the reason empty, which selects the numbered fallback.
  std::wstring reason(text ? text : L"", text ? length : 0);
  if (text) ::LocalFree(text);
  // Trims from the end inward, so "Access is denied." with its line break becomes "Access is
  // denied".
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L' ' || reason.back() == L'.')) {
    reason.pop_back();
  }
  if (reason.empty()) return "Error " + std::to_string(error_number);
  return Cp437Text(reason);
}

}  // namespace

end::IoError SystemError(unsigned long error_number) {
  if (error_number == ERROR_DISK_FULL || error_number == ERROR_HANDLE_DISK_FULL) {
    return end::IoError::Own(end::ErrorKind::kDiskFull, static_cast<int>(error_number));
  }
  int number = static_cast<int>(error_number);
  return end::IoError::OfSystem(number, SystemReason(number));
}

end::IoError LastSystemError() { return SystemError(::GetLastError()); }

end::IoError OpenError(unsigned long error_number, const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (error_number == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return end::IoError::Own(end::ErrorKind::kIsDirectory, static_cast<int>(error_number));
  }
  return SystemError(error_number);
}

}  // namespace solvarra::platform
