#include "platform/windows/file_identity.h"

#include <cstring>

namespace solvarra::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::optional<text::FileKey> VolumeAndIndex(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  std::uint64_t index =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return text::FileKey{info.dwVolumeSerialNumber, index};
}

// The volume and index of the file that the handle's final path names,
// opened afresh.
std::optional<text::FileKey> IdentityByFinalPath(HANDLE handle) {
  std::optional<std::wstring> path = FinalPathOf(handle);
  if (!path) return std::nullopt;
  HANDLE file = ::CreateFileW(path->c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<text::FileKey> identity = VolumeAndIndex(file);
  ::CloseHandle(file);
  return identity;
}

// The index alone, from the extended information: its volume number is
// not the one the information call gives, and may be missing.
std::optional<std::uint64_t> IndexAlone(HANDLE handle) {
  FILE_ID_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) return std::nullopt;
  std::uint64_t low, high;
  std::memcpy(&low, info.FileId.Identifier, sizeof low);
  std::memcpy(&high, info.FileId.Identifier + sizeof low, sizeof high);
  // An index wider than the information call's is no index it gives.
  if (high != 0 || low == kUnknownIndex) return std::nullopt;
  return low;
}

bool IsCertain(const text::FileKey& identity) { return identity.volume != kUnknownVolume; }

}  // namespace

std::optional<text::FileKey> IdentityOfHandle(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  if (std::optional<text::FileKey> identity = VolumeAndIndex(handle)) return identity;
  if (std::optional<text::FileKey> identity = IdentityByFinalPath(handle)) return identity;
  return text::FileKey{kUnknownVolume, IndexAlone(handle).value_or(kUnknownIndex)};
}

bool MayBeSameFile(const text::FileKey& a, const text::FileKey& b) {
  if (IsCertain(a) && IsCertain(b)) return a == b;
  if (a.number == kUnknownIndex && !IsCertain(a)) return true;
  if (b.number == kUnknownIndex && !IsCertain(b)) return true;
  return a.number == b.number;
}

std::optional<std::wstring> FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
}

}  // namespace solvarra::platform
