// The libFuzzer side of an entry: one workspace for the whole process, and an
// abort with the entry's description when it finds a problem, so that the
// fuzzer keeps the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_entries.h"

namespace solvarra::fuzz {

inline int RunFuzzEntry(Entry entry, const std::uint8_t* data, std::size_t size) {
  static const Workspace workspace;
  std::string problem = entry(workspace, {reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "fuzz finding: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace solvarra::fuzz
