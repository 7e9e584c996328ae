// A session whose files are held in memory and touch no disk: the usual
// files, with the faults and the record of MemoryFileSystem. Every run of
// the session works on the same files.
#pragma once

#include <string>

#include "support/memory_file_system.h"
#include "support/session.h"

namespace solvarra::testing {

inline void PutUsualFiles(MemoryFileSystem& files) {
  for (const auto& [name, bytes] : UsualFiles()) files.Put(name, bytes);
}

class MemorySession : public Session {
 public:
  MemorySession() { PutUsualFiles(files_); }
  ~MemorySession() override { EndRun(); }
  MemoryFileSystem& files() { return files_; }
  const MemoryFileSystem& files() const { return files_; }

 protected:
  run::FileSystem& FilesForRun() override { return files_; }

 private:
  MemoryFileSystem files_;
};

}  // namespace solvarra::testing
