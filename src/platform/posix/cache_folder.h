// The user's cache folder on POSIX systems: $XDG_CACHE_HOME/solvarra, else
// ~/.cache/solvarra, made readable by the user alone. Every file is reached
// through the folder's open descriptor and never through a symbolic link,
// so no name leads outside it.
#pragma once

#include <string>

#include "run/download.h"

namespace solvarra::platform {

class PosixCacheFolder final : public run::CacheFolder {
 public:
  PosixCacheFolder() = default;
  PosixCacheFolder(const PosixCacheFolder&) = delete;
  PosixCacheFolder& operator=(const PosixCacheFolder&) = delete;
  ~PosixCacheFolder() override;

  std::string Location() const override;
  std::optional<end::IoError> Prepare() override;
  std::unique_ptr<run::CacheLock> Lock(const std::string& name, text::WaitObserver* observer,
                                       end::IoError& error) override;
  std::optional<std::string> Read(const std::string& name) override;
  std::optional<std::int64_t> SecondsSinceModified(const std::string& name) override;
  std::optional<std::uint64_t> SizeOf(const std::string& name) override;
  std::optional<end::IoError> MarkModifiedNow(const std::string& name) override;
  std::optional<end::IoError> Keep(const std::string& name, std::string_view bytes) override;
  run::OpenedFile OpenForReading(const std::string& name) override;

 private:
  int folder_ = -1;  // open once Prepare went through
  unsigned temporaries_ = 0;
};

}  // namespace solvarra::platform
