// A session on the platform's own file system, in a temporary directory
// that is the working directory while it lives: for the tests of the
// adapters and of the real program alone. The tests above the platform run
// on files in memory (memory_session.h).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/session.h"
#include "support/test_platform.h"

namespace solvarra::testing {

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// The names in the working directory, hidden ones included, in order: to
// see that a run left no temporary file.
inline std::vector<std::string> DirectoryNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class DiskSession : public Session {
 public:
  // Writes the usual files.
  DiskSession() {
    for (const auto& [name, bytes] : UsualFiles()) WriteFile(name, bytes);
  }
  ~DiskSession() override { EndRun(); }

  platform::WriteCall write_call;

 protected:
  run::FileSystem& FilesForRun() override {
    files_ = std::make_unique<TestFileSystem>(write_call);
    return *files_;
  }

 private:
  TempDir dir_;
  std::unique_ptr<run::FileSystem> files_;
};

}  // namespace solvarra::testing
