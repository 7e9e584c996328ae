// The user's cache folder on Windows: %LOCALAPPDATA%\solvarra\cache. It lives
// in the user's profile, whose permissions (the user, the system and the
// administrators) it inherits, as the user's own folder does on POSIX.
#pragma once

#include <string>

#include "run/download.h"

namespace solvarra::platform {

class WindowsCacheFolder final : public run::CacheFolder {
 public:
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
  std::wstring WidePathOf(const std::string& name) const;
  unsigned temporaries_ = 0;
};

}  // namespace solvarra::platform
