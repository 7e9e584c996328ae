// The processor's 64-byte compares (AVX-512), for the block scans of the
// readers that choose them as the program runs: where the build may use
// them (SOLVARRA_WIDE_COMPARES), the targets a function built for them
// takes, and whether the processor has them (asked once by each scan: the
// processor does not change while the program runs). x86-64 systems of ELF
// programs only (Windows' compiler keeps the stack aligned for no vector of
// 64 bytes), never in the portable build.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(SOLVARRA_PORTABLE)
#define SOLVARRA_WIDE_COMPARES 1
// The compares, and the bit instructions the scans' loops use on their masks.
#define SOLVARRA_WIDE_COMPARES_TARGET __attribute__((target("avx512f,avx512bw,popcnt,bmi,bmi2")))
// The same with the compress that packs the indexes of a block's marks.
#define SOLVARRA_WIDE_COMPRESS_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt,bmi,bmi2")))
#include <immintrin.h>

namespace solvarra::text::avx512 {

// Whether the processor has what SOLVARRA_WIDE_COMPARES_TARGET builds for.
inline bool Usable() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}

// Whether it has what SOLVARRA_WIDE_COMPRESS_TARGET builds for.
inline bool CompressUsable() { return Usable() && __builtin_cpu_supports("avx512vbmi2"); }

}  // namespace solvarra::text::avx512
#else
#define SOLVARRA_WIDE_COMPARES 0
#endif
