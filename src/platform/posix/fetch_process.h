// The downloader on POSIX systems: each request is one run of the
// solvarra-fetch helper (fetch_helper/), which links libcurl; its body and
// its lines of facts come back through two pipes.
#pragma once

#include <string>

#include "run/download.h"

namespace solvarra::platform {

class FetchProcess final : public run::Downloader {
 public:
  // `helper` is the helper's path, empty when it was not found;
  // `stall_seconds` the stall limit it is given.
  FetchProcess(std::string helper, int stall_seconds)
      : helper_(std::move(helper)), stall_seconds_(stall_seconds) {}
  run::DownloadResult Fetch(const run::DownloadRequest& request,
                            run::DownloadObserver& observer) override;
  int StallSeconds() const override { return stall_seconds_; }

 private:
  std::string helper_;
  int stall_seconds_;
};

// Where the helper is: beside the program (a build tree), or in
// ../libexec/solvarra/ from the program's folder (an installed one); empty
// when neither has it.
std::string FindFetchHelper();

}  // namespace solvarra::platform
