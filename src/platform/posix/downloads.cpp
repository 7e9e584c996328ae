#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/posix/cache_folder.h"
#include "platform/posix/fetch_process.h"

namespace solvarra::platform {

namespace {

// How long a download may go without a byte. SOLVARRA_TEST_STALL_SECONDS,
// which only the tests set, shortens it so that a stall test takes seconds.
int StallSeconds() {
  constexpr int kStallSeconds = 60;
  const char* test = std::getenv("SOLVARRA_TEST_STALL_SECONDS");
  int seconds = test ? std::atoi(test) : 0;
  return seconds > 0 && seconds < kStallSeconds ? seconds : kStallSeconds;
}

// The helper is looked for only when a download is asked for.
class LazyFetchProcess final : public run::Downloader {
 public:
  run::DownloadResult Fetch(const run::DownloadRequest& request,
                            run::DownloadObserver& observer) override {
    if (!process_) process_.emplace(FindFetchHelper(), StallSeconds());
    return process_->Fetch(request, observer);
  }
  int StallSeconds() const override { return platform::StallSeconds(); }

 private:
  std::optional<FetchProcess> process_;
};

struct PosixDownloads final : Downloads {
  PosixDownloads() : Downloads({downloader, cache}) {}
  LazyFetchProcess downloader;
  PosixCacheFolder cache;
};

}  // namespace

std::unique_ptr<Downloads> OpenDownloads() { return std::make_unique<PosixDownloads>(); }

}  // namespace solvarra::platform
