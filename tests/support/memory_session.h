// A session whose files are held in memory: the usual files, with the
// faults and the record of MemoryFileSystem.
#pragma once

#include <memory>

#include "support/memory_file_system.h"
#include "support/session.h"

namespace solvarra::testing {

class MemorySession : public Session {
 public:
  MemorySession() {
    for (const auto& [name, bytes] : UsualFiles()) files_->Put(name, bytes);
    file_system = files_;
  }
  MemoryFileSystem& files() { return *files_; }

 private:
  std::shared_ptr<MemoryFileSystem> files_ = std::make_shared<MemoryFileSystem>();
};

}  // namespace solvarra::testing
