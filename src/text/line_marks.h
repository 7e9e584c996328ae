// The marks of a 64-byte block of text that a reader of "KEY = value" lines
// finds its lines and keys from: one bit a byte for each LF, CR and
// separator, and whether a Ctrl-Z (26) stands in it. The SSE2 build and the
// plain twin have one name and one meaning; which stands behind it is chosen
// as in simd_scan.h, and the twin in plain:: is always compiled, so that the
// tests hold both against a look at each byte.
#pragma once

#include <cstdint>

#include "text/wide_compares.h"

namespace solvarra::text {

struct LineMarks {
  std::uint64_t line_feeds = 0;  // bit i for a LF at bytes[i]
  std::uint64_t returns = 0;     // ... a CR
  std::uint64_t separators = 0;  // ... the separator asked for
  bool ctrl_z = false;           // a Ctrl-Z among the 64
};

namespace plain {

// The marks of the 64 bytes at `bytes`, with `separator` ("=") marked.
inline LineMarks LineMarks64(const char* bytes, char separator) {
  LineMarks marks;
  for (unsigned i = 0; i < 64; ++i) {
    marks.line_feeds |= std::uint64_t{bytes[i] == '\n'} << i;
    marks.returns |= std::uint64_t{bytes[i] == '\r'} << i;
    marks.separators |= std::uint64_t{bytes[i] == separator} << i;
    marks.ctrl_z = marks.ctrl_z || bytes[i] == '\x1a';
  }
  return marks;
}

}  // namespace plain
}  // namespace solvarra::text

#if defined(__SSE2__) && !defined(SOLVARRA_PORTABLE)
#include <emmintrin.h>

namespace solvarra::text {
namespace sse2 {

// As plain::LineMarks64: each of the four blocks of 16 is loaded once and
// compared with the four bytes; the Ctrl-Z comparisons are folded into one
// mask, as only whether there is one counts.
inline LineMarks LineMarks64(const char* bytes, char separator) {
  const __m128i line_feeds = _mm_set1_epi8('\n'), returns = _mm_set1_epi8('\r');
  const __m128i separators = _mm_set1_epi8(separator), ctrl_zs = _mm_set1_epi8('\x1a');
  auto mask = [](__m128i hits) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
  };
  LineMarks marks;
  __m128i ctrl_z = _mm_setzero_si128();
  for (unsigned i = 0; i < 4; ++i) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    marks.line_feeds |= mask(_mm_cmpeq_epi8(block, line_feeds)) << (16 * i);
    marks.returns |= mask(_mm_cmpeq_epi8(block, returns)) << (16 * i);
    marks.separators |= mask(_mm_cmpeq_epi8(block, separators)) << (16 * i);
    ctrl_z = _mm_or_si128(ctrl_z, _mm_cmpeq_epi8(block, ctrl_zs));
  }
  marks.ctrl_z = _mm_movemask_epi8(ctrl_z) != 0;
  return marks;
}

}  // namespace sse2

using sse2::LineMarks64;
}  // namespace solvarra::text
#else
namespace solvarra::text {
using plain::LineMarks64;
}  // namespace solvarra::text
#endif

// The same with the processor's 64-byte compares, for a reader that builds
// its loop over the blocks for them (text/wide_compares.h).
#if SOLVARRA_WIDE_COMPARES
namespace solvarra::text {
namespace avx512 {

// As plain::LineMarks64: the 64 bytes loaded once, each mark one compare.
SOLVARRA_WIDE_COMPARES_TARGET inline LineMarks LineMarks64(const char* bytes, char separator) {
  const __m512i block = _mm512_loadu_si512(bytes);
  LineMarks marks;
  marks.line_feeds = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\n'));
  marks.returns = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\r'));
  marks.separators = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8(separator));
  marks.ctrl_z = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\x1a')) != 0;
  return marks;
}

}  // namespace avx512
}  // namespace solvarra::text
#endif
