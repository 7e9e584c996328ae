// A pipe-like byte source for the readers' tests: each byte is given once, a
// few at a time, so that lines and values cross the reads' edges.
#pragma once

#include <string>

#include "support/memory_file_system.h"

namespace solvarra::testing {

class TrickleSource final : public MemorySource {
 public:
  TrickleSource(const std::string& bytes, std::size_t per_read)
      : MemorySource(PiecesOf(bytes, per_read)) {
    may_wait = true;
  }
};

}  // namespace solvarra::testing
