/*
 * Hands each libFuzzer input to the entry that uses it as the QTH file.
 */
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return solvarra::fuzz::RunFuzzEntry(solvarra::fuzz::RunQthYear, data, size);
}
