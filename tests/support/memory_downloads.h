// A source and a cache folder in memory, for the runs that fetch their input:
// the source answers from a table and records every request; the cache keeps
// its files with their times on a clock the test moves, and puts each copy
// into the session's MemoryFileSystem, where the run opens it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run/download.h"
#include "support/memory_file_system.h"

namespace solvarra::testing {

class MemoryElementSource final : public run::Downloader {
 public:
  // What the address answers, for every request to it.
  void Answer(const std::string& url, run::DownloadResult result) { answers_[url] = result; }
  // Called within each Fetch, before it answers: to look at the screen.
  std::function<void(run::DownloadObserver&)> during_fetch;

  run::DownloadResult Fetch(const run::DownloadRequest& request,
                            run::DownloadObserver& observer) override {
    requests.push_back(request);
    if (during_fetch) during_fetch(observer);
    auto found = answers_.find(request.url);
    if (found != answers_.end()) return found->second;
    run::DownloadResult missing;
    missing.status = 404;
    return missing;
  }
  int StallSeconds() const override { return 60; }

  std::vector<run::DownloadRequest> requests;

 private:
  std::map<std::string, run::DownloadResult> answers_;
};

class MemoryCache final : public run::CacheFolder {
 public:
  explicit MemoryCache(MemoryFileSystem& files) : files_(files) {}

  std::string Location() const override { return "/home/user/.cache/solvarra"; }
  std::optional<end::IoError> Prepare() override { return prepare_error; }
  std::unique_ptr<run::CacheLock> Lock(const std::string& name, text::WaitObserver*,
                                       end::IoError&) override {
    locks_taken.push_back(name);
    return std::make_unique<run::CacheLock>();
  }
  std::optional<std::string> Read(const std::string& name) override {
    auto found = kept_.find(name);
    if (found == kept_.end()) return std::nullopt;
    return found->second.bytes;
  }
  std::optional<std::int64_t> SecondsSinceModified(const std::string& name) override {
    auto found = kept_.find(name);
    if (found == kept_.end()) return std::nullopt;
    return now - found->second.modified;
  }
  std::optional<std::uint64_t> SizeOf(const std::string& name) override {
    auto found = kept_.find(name);
    if (found == kept_.end()) return std::nullopt;
    return found->second.bytes.size();
  }
  std::optional<end::IoError> MarkModifiedNow(const std::string& name) override {
    kept_.at(name).modified = now;
    return std::nullopt;
  }
  std::optional<end::IoError> Keep(const std::string& name, std::string_view bytes) override {
    if (keep_error) return keep_error;
    Put(name, std::string(bytes));
    return std::nullopt;
  }
  run::OpenedFile OpenForReading(const std::string& name) override {
    if (open_error) return {nullptr, *open_error, false};
    return files_.OpenForReading(PathOf(name), nullptr);
  }

  // Keeps a file as if a run had, `age` seconds ago.
  void Put(const std::string& name, std::string bytes, std::int64_t age = 0) {
    files_.Put(PathOf(name), bytes);
    kept_[name] = {std::move(bytes), now - age};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, file] : kept_) names.push_back(name);
    return names;
  }

  std::int64_t now = 1'000'000;
  std::optional<end::IoError> prepare_error;
  std::optional<end::IoError> keep_error;
  std::optional<end::IoError> open_error;
  std::vector<std::string> locks_taken;

 private:
  static std::string PathOf(const std::string& name) { return "cache/" + name; }
  struct Kept {
    std::string bytes;
    std::int64_t modified = 0;
  };
  MemoryFileSystem& files_;
  std::map<std::string, Kept> kept_;
};

}  // namespace solvarra::testing
