// The downloader on Windows: WinHTTP, part of Windows, with the system's
// proxy settings and its certificate store. Each request runs on a thread of
// its own, so that the run looks for a break or signal every tenth of a
// second meanwhile, and a break closes the request under it.
#pragma once

#include "run/download.h"

namespace solvarra::platform {

class WinHttpDownloader final : public run::Downloader {
 public:
  explicit WinHttpDownloader(int stall_seconds) : stall_seconds_(stall_seconds) {}
  run::DownloadResult Fetch(const run::DownloadRequest& request,
                            run::DownloadObserver& observer) override;
  int StallSeconds() const override { return stall_seconds_; }

 private:
  int stall_seconds_;
};

}  // namespace solvarra::platform
