#include "platform/windows/output_lock.h"

#include <algorithm>
#include <cstdint>

#include "text/lock_wait.h"

namespace solvarra::platform {

namespace {

// How often a lock held by another run is tried again.
constexpr DWORD kLockRetryMilliseconds = 50;

// The path as every name of it gives it: without the \\?\ of a final path,
// in upper case, as the file system compares names.
std::wstring LockKey(const std::wstring& path) {
  std::wstring key = path.starts_with(L"\\\\?\\") ? path.substr(4) : path;
  if (!key.empty()) ::CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

// A mutex's name holds at most MAX_PATH characters: the key's hash stands
// for it (FNV-1a); two paths of one hash only take turns needlessly.
std::wstring MutexName(const std::wstring& key) {
  std::uint64_t hash = 14695981039346656037ull;
  for (wchar_t c : key) {
    hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
  }
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring name = L"solvarra-file-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xF];
  return name;
}

HANDLE OpenMutex(const std::wstring& name) {
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str());
  if (mutex == nullptr) mutex = ::CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
  return mutex;
}

// A mutex whose holder ended without giving it up is taken all the same.
bool Acquired(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED; }

}  // namespace

void OutputLock::Take(const std::wstring& path, const std::string& name,
                      text::WaitObserver* observer) {
  std::wstring key = LockKey(path);
  if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return;
  HANDLE mutex = OpenMutex(MutexName(key));
  if (mutex == nullptr) return;
  // The pause is the wait for the mutex itself, cut short when it comes.
  bool acquired = false;
  auto try_lock = [&] { return acquired || Acquired(::WaitForSingleObject(mutex, 0)); };
  auto pause = [&] { acquired = Acquired(::WaitForSingleObject(mutex, kLockRetryMilliseconds)); };
  try {
    text::WaitForLock(observer, name, try_lock, pause);
  } catch (...) {
    if (acquired) ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    throw;
  }
  keys_.push_back(key);
  mutexes_.push_back(mutex);
}

void OutputLock::Release() noexcept {
  for (HANDLE mutex : mutexes_) {
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
  }
  mutexes_.clear();
  keys_.clear();
}

}  // namespace solvarra::platform
