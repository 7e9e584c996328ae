#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/windows/cache_folder.h"
#include "platform/windows/winhttp_downloader.h"

namespace solvarra::platform {

namespace {

// How long a download may go without a byte. SOLVARRA_TEST_STALL_SECONDS,
// which only the tests set, shortens it so that a stall test takes seconds.
int StallSeconds() {
  constexpr int kStallSeconds = 60;
  wchar_t text[16];
  DWORD length = ::GetEnvironmentVariableW(L"SOLVARRA_TEST_STALL_SECONDS", text, 16);
  int seconds = length > 0 && length < 16 ? _wtoi(text) : 0;
  return seconds > 0 && seconds < kStallSeconds ? seconds : kStallSeconds;
}

struct WindowsDownloads final : Downloads {
  WindowsDownloads() : Downloads({downloader, cache}) {}
  WinHttpDownloader downloader{StallSeconds()};
  WindowsCacheFolder cache;
};

}  // namespace

std::unique_ptr<Downloads> OpenDownloads() { return std::make_unique<WindowsDownloads>(); }

}  // namespace solvarra::platform
