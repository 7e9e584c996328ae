// A directory of run files that lives as long as the process: the example
// files copied in once, and the files that each input rewrites. Runs over
// fuzz inputs reuse it, so one input costs a few small file writes.
#pragma once

#include <string>
#include <string_view>

namespace solvarra::fuzz {

class Workspace {
 public:
  // Makes the directory (in memory-backed /dev/shm when there is one) and
  // copies the example element, old Keplerian and QTH files into it.
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // The absolute path of `name` inside the directory.
  std::string Path(std::string_view name) const;
  // Replaces the file `name` with `bytes`.
  void WriteFile(std::string_view name, std::string_view bytes) const;
  void RemoveFile(std::string_view name) const;
  std::string ReadFile(std::string_view name) const;

 private:
  std::string directory_;
};

}  // namespace solvarra::fuzz
