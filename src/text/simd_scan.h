// The scans that look at sixteen bytes at once with SSE2, each beside its
// plain twin of the same name and meaning. Every caller uses the one name in
// solvarra::text; which of the two stands behind it is chosen here and only
// here: SSE2 where the compiler targets it, the plain twins on every other
// processor and in a build configured with SOLVARRA_PORTABLE (which makes and
// tests the program as such a processor runs it). The twins in plain:: are
// always compiled, so the tests hold both against a look at each byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "text/byte_scan.h"

namespace solvarra::text {

// The characters a line can hold; a window is those and the byte after them.
inline constexpr std::size_t kWindowCharacters = 80;
inline constexpr std::size_t kWindowBytes = kWindowCharacters + 1;

// The bytes a line stops at: a carriage return, a line feed, or a Ctrl-Z (26),
// which ends the readable text.
constexpr bool IsLineStop(char c) { return c == '\r' || c == '\n' || c == '\x1a'; }

// The bytes a run of plain text within double quotes stops at: a quote, a
// backslash, a control character (below 32) or a byte of a character beyond
// ASCII (128 up), after which the text needs a closer look.
constexpr bool IsQuotedTextStop(char c) {
  return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 32 ||
         static_cast<unsigned char>(c) >= 128;
}

namespace plain {

// The index of the first carriage return, line feed or Ctrl-Z among the
// `count` bytes, or `count` when there is none. Only the words that hold a
// byte below 32 are looked at byte by byte, so that a processor without
// SSE2 still passes over text eight bytes at a time.
inline std::size_t FindLineStop(const char* bytes, std::size_t count) {
  return ScanBytes(
      bytes, count, [](std::uint64_t word) { return BytesBelow(word, 32); }, IsLineStop);
}

// The index of the first quoted text stop among the `count` bytes, or
// `count` when there is none; eight bytes at a time, as FindLineStop.
inline std::size_t FindQuotedTextStop(const char* bytes, std::size_t count) {
  return ScanBytes(
      bytes, count,
      [](std::uint64_t word) {
        return BytesBelow(word, 32) | BytesEqual(word, '"') | BytesEqual(word, '\\') |
               (word & kEveryByteHigh);
      },
      IsQuotedTextStop);
}

// The length of the line that begins `window`, which must have kWindowBytes
// readable bytes: the index of its first line stop when that lies within
// them, else more than kWindowCharacters (the line runs on past what a line
// read takes).
inline std::size_t LineLengthInWindow(const char* window) {
  return FindLineStop(window, kWindowBytes);
}

// Whether one of the first `length` bytes (at most 48) is below `limit` (at
// least 1). `bytes` must have 48 readable bytes.
inline bool HasByteBelow(const char* bytes, std::size_t length, std::uint8_t limit) {
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(bytes[i]) < limit) return true;
  }
  return false;
}

// Writes each of the `count` bytes followed by `second` to `pairs`, which
// takes 2 * count bytes: a character paired with its attribute.
inline void InterleaveBytes(const char* bytes, std::size_t count, std::uint8_t second,
                            unsigned char* pairs) {
  for (std::size_t i = 0; i < count; ++i) {
    pairs[2 * i] = static_cast<unsigned char>(bytes[i]);
    pairs[2 * i + 1] = second;
  }
}

// One bit for each of the 64 bytes at `bytes` that is `a`, `b` or `c`: bit
// i for bytes[i].
inline std::uint64_t ByteMarks64(const char* bytes, char a, char b, char c) {
  std::uint64_t marks = 0;
  for (unsigned i = 0; i < 64; ++i) {
    marks |= static_cast<std::uint64_t>(bytes[i] == a || bytes[i] == b || bytes[i] == c) << i;
  }
  return marks;
}

}  // namespace plain
}  // namespace solvarra::text

#if defined(__SSE2__) && !defined(SOLVARRA_PORTABLE)
#include <emmintrin.h>

namespace solvarra::text {
namespace sse2 {

// One bit for each of the 16 bytes at `bytes` from 32 up: a saturating
// addition of 96 sets the top bit of exactly those. The bytes below 32 are
// marked by the bits left clear; the few of them that are no line stop are
// passed over by the callers.
inline std::uint64_t PrintableMarks(const char* bytes) {
  __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_adds_epu8(block, _mm_set1_epi8(96))));
}

// As plain::FindLineStop, sixteen bytes compared at a time; the tail of
// fewer than sixteen is left to the plain scan.
inline std::size_t FindLineStop(const char* bytes, std::size_t count) {
  std::size_t index = 0;
  for (; index + 16 <= count; index += 16) {
    std::uint64_t marks = ~PrintableMarks(bytes + index) & 0xFFFF;
    for (; marks != 0; marks &= marks - 1) {
      std::size_t at = index + static_cast<std::size_t>(std::countr_zero(marks));
      if (IsLineStop(bytes[at])) return at;
    }
  }
  return index + plain::FindLineStop(bytes + index, count - index);
}

// As plain::FindQuotedTextStop, sixteen bytes compared at a time: a signed
// comparison with 32 marks the control characters and the bytes from 128
// up at once. The tail of fewer than sixteen is left to the plain scan.
inline std::size_t FindQuotedTextStop(const char* bytes, std::size_t count) {
  const __m128i quotes = _mm_set1_epi8('"'), backslashes = _mm_set1_epi8('\\');
  const __m128i spaces = _mm_set1_epi8(' ');
  std::size_t index = 0;
  for (; index + 16 <= count; index += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + index));
    __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, quotes), _mm_cmpeq_epi8(block, backslashes)),
        _mm_cmplt_epi8(block, spaces));
    auto marks = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (marks != 0) return index + static_cast<std::size_t>(std::countr_zero(marks));
  }
  return index + plain::FindQuotedTextStop(bytes + index, count - index);
}

// As plain::LineLengthInWindow. The 80 bytes that a line can hold are looked
// at without a loop over them, as that is where a large run spends most of
// its reading: four blocks folded into one mask, the fifth on its own.
inline std::size_t LineLengthInWindow(const char* window) {
  std::uint64_t marks = ~(PrintableMarks(window) | PrintableMarks(window + 16) << 16 |
                          PrintableMarks(window + 32) << 32 | PrintableMarks(window + 48) << 48);
  for (; marks != 0; marks &= marks - 1) {
    auto at = static_cast<std::size_t>(std::countr_zero(marks));
    if (IsLineStop(window[at])) return at;
  }
  for (marks = ~PrintableMarks(window + 64) & 0xFFFF; marks != 0; marks &= marks - 1) {
    std::size_t at = 64 + static_cast<std::size_t>(std::countr_zero(marks));
    if (IsLineStop(window[at])) return at;
  }
  return IsLineStop(window[kWindowCharacters]) ? kWindowCharacters : kWindowCharacters + 1;
}

// As plain::HasByteBelow: the 48 bytes compared in three blocks, without a
// loop, and the marks past `length` dropped.
inline bool HasByteBelow(const char* bytes, std::size_t length, std::uint8_t limit) {
  const __m128i highest_kept = _mm_set1_epi8(static_cast<char>(limit - 1));
  auto marks_of = [&](int block) {
    __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * block));
    __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(loaded, highest_kept), loaded);
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(below)));
  };
  std::uint64_t marks = marks_of(0) | marks_of(1) << 16 | marks_of(2) << 32;
  return (marks & ((std::uint64_t{1} << length) - 1)) != 0;
}

// As plain::InterleaveBytes, eight bytes paired with `second` per store; the
// tail of fewer than eight is left to the plain loop.
inline void InterleaveBytes(const char* bytes, std::size_t count, std::uint8_t second,
                            unsigned char* pairs) {
  const __m128i seconds = _mm_set1_epi8(static_cast<char>(second));
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i firsts = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + 2 * i), _mm_unpacklo_epi8(firsts, seconds));
  }
  plain::InterleaveBytes(bytes + i, count - i, second, pairs + 2 * i);
}

inline std::uint64_t ByteMarks64(const char* bytes, char a, char b, char c) {
  const __m128i as = _mm_set1_epi8(a), bs = _mm_set1_epi8(b), cs = _mm_set1_epi8(c);
  std::uint64_t marks = 0;
  for (unsigned i = 0; i < 4; ++i) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, as), _mm_cmpeq_epi8(block, bs)),
                                _mm_cmpeq_epi8(block, cs));
    marks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * i);
  }
  return marks;
}

}  // namespace sse2

// The names every caller uses.
inline constexpr bool kSse2Scans = true;
using sse2::ByteMarks64;
using sse2::FindLineStop;
using sse2::FindQuotedTextStop;
using sse2::HasByteBelow;
using sse2::InterleaveBytes;
using sse2::LineLengthInWindow;
}  // namespace solvarra::text
#else
namespace solvarra::text {
inline constexpr bool kSse2Scans = false;
using plain::ByteMarks64;
using plain::FindLineStop;
using plain::FindQuotedTextStop;
using plain::HasByteBelow;
using plain::InterleaveBytes;
using plain::LineLengthInWindow;
}  // namespace solvarra::text
#endif
