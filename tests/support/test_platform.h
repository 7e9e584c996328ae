// What the tests need of the system they run on: a working directory of
// their own, whether a name exists, and the file system that sessions run
// on. The Windows build has its own form of this file, found first on its
// include path, so that the tests above the platform run there unchanged.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/posix/posix_file_system.h"

namespace solvarra::testing {

using TestFileSystem = platform::PosixFileSystem;

// A fresh directory that is the working directory while the object lives.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/solvarra-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
    char previous[4096];
    previous_ = ::getcwd(previous, sizeof previous);
    [[maybe_unused]] int ignored = ::chdir(path_.c_str());
  }
  ~TempDir() {
    [[maybe_unused]] int ignored = ::chdir(previous_.c_str());
    ignored =
        std::system(("chmod -R u+w '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

inline bool FileExists(const std::string& name) {
  struct stat info;
  return ::lstat(name.c_str(), &info) == 0;
}

}  // namespace solvarra::testing
