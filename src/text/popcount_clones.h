// Where a function's work is mostly counting bits (std::popcount): built
// twice where the system's loader can choose between builds of a function,
// once for processors with the popcount instruction and once for those
// without, and the loader takes the one the processor runs. Without the
// instruction std::popcount is a call into the compiler's library.
// The portable build (SOLVARRA_PORTABLE), a build that targets the
// instruction anyway, and the systems without such a loader (Windows) build
// the one function as it stands.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__POPCNT__) && \
    !defined(SOLVARRA_PORTABLE)
#define SOLVARRA_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define SOLVARRA_POPCOUNT_CLONES
#endif
