#include "readers/omm/csv_marks.h"

#include <array>
#include <bit>
#include <cstring>

#include "text/popcount_clones.h"
#include "text/simd_scan.h"
#include "text/text_file.h"
#include "text/wide_compares.h"

namespace solvarra::readers {

namespace {

constexpr bool IsMark(char c) { return c == ',' || c == '\r' || c == '\n'; }
constexpr bool IsStop(char c) { return c == '"' || c == text::kCtrlZ; }

void Start(CsvMarks& index) {
  index.marks[0] = kLineEndBefore;
  index.mark_count = 1;
  index.line_end_count = 0;
}

// The bits of `bits` below its lowest, all of them where it has none.
constexpr std::uint64_t BelowLowest(std::uint64_t bits) { return (bits & (~bits + 1)) - 1; }

// Notes which of a block's marks (its bits in `marks`) are line ends (those
// of `line_ends`), before the block's marks are counted in.
inline void NoteLineEnds(std::uint64_t marks, std::uint64_t line_ends, CsvMarks& index) {
  for (; line_ends != 0; line_ends &= line_ends - 1) {
    index.line_ends[index.line_end_count++] = static_cast<std::uint32_t>(
        index.mark_count + static_cast<std::size_t>(std::popcount(marks & BelowLowest(line_ends))));
  }
}

// Writes where a block's marks (its bits in `marks`) stand, `offset` the
// index of its first byte. A dozen are written whatever their number, with
// no branch that their varying number could mislead; those past the count
// are written over. The top bit set leaves the lowest mark where it is and
// spares the count of trailing zeros its branch for no bit at all.
inline void WriteMarks(std::uint64_t marks, std::uint32_t offset, CsvMarks& index) {
  constexpr int kWrittenAtOnce = 12;
  constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
  std::uint32_t* out = index.marks + index.mark_count;
  int count = std::popcount(marks);
  for (int written = 0; written < kWrittenAtOnce; ++written) {
    out[written] = offset + static_cast<std::uint32_t>(std::countr_zero(marks | kTopBit));
    marks &= marks - 1;
  }
  for (int written = kWrittenAtOnce; written < count; ++written) {
    out[written] = offset + static_cast<std::uint32_t>(std::countr_zero(marks));
    marks &= marks - 1;
  }
  index.mark_count += static_cast<std::size_t>(count);
}

// One block of 64 bytes (`valid` marks those indexed), `offset` the index
// of its first byte; its stops, which end the marks.
inline std::uint64_t IndexBlock(const char* block, std::uint32_t offset, std::uint64_t valid,
                                CsvMarks& index) {
  std::uint64_t stops = text::ByteMarks64(block, '"', text::kCtrlZ, text::kCtrlZ) & valid;
  valid &= BelowLowest(stops);
  std::uint64_t line_ends = text::ByteMarks64(block, '\r', '\n', '\n') & valid;
  std::uint64_t marks = (text::ByteMarks64(block, ',', ',', ',') & valid) | line_ends;
  NoteLineEnds(marks, line_ends, index);
  WriteMarks(marks, offset, index);
  return stops;
}

// The processor's 64-byte compares, and the compress that packs the indexes
// of a block's marks in one instruction.
#if SOLVARRA_WIDE_COMPARES

constexpr std::array<char, 64> MakeByteIndexes() {
  std::array<char, 64> indexes{};
  for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<char>(i);
  return indexes;
}
constexpr std::array<char, 64> kByteIndexes = MakeByteIndexes();

// Writes 16 marks from the indexes that `bytes` holds, `offset` added. Here
// and in WritePacked the masked forms, every lane kept, stand for the
// widening and the extract: the plain forms start from an undefined value
// that the compiler warns of.
SOLVARRA_WIDE_COMPRESS_TARGET inline void WriteSixteen(__m128i bytes, __m512i offsets,
                                                       std::uint32_t* out) {
  _mm512_storeu_si512(out, _mm512_add_epi32(_mm512_maskz_cvtepu8_epi32(0xFFFF, bytes), offsets));
}

// Notes which of a block's marks are line ends: bit k of `which` for the
// block's mark k, the first numbered `first`; `count` of them, written at
// `out`. Two are written whatever their number (a block holds more only
// where its rows are short), with no branch that their varying number could
// mislead.
SOLVARRA_WIDE_COMPRESS_TARGET inline void WriteLineEnds(std::uint64_t which, int count,
                                                        std::uint32_t first, std::uint32_t* out) {
  constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
  out[0] = first + static_cast<std::uint32_t>(std::countr_zero(which | kTopBit));
  which &= which - 1;
  out[1] = first + static_cast<std::uint32_t>(std::countr_zero(which | kTopBit));
  which &= which - 1;
  for (int written = 2; written < count; ++written) {
    out[written] = first + static_cast<std::uint32_t>(std::countr_zero(which));
    which &= which - 1;
  }
}

// Writes at `out` the indexes of the `count` marks that `packed` holds as
// bytes, `offset` added, 16 at a time, the first 16 whatever their number.
SOLVARRA_WIDE_COMPRESS_TARGET inline void WritePacked(__m512i packed, int count,
                                                      std::uint32_t offset, std::uint32_t* out) {
  const __m512i offsets = _mm512_set1_epi32(static_cast<int>(offset));
  WriteSixteen(_mm512_maskz_extracti32x4_epi32(0xF, packed, 0), offsets, out);
  if (count > 16) WriteSixteen(_mm512_maskz_extracti32x4_epi32(0xF, packed, 1), offsets, out + 16);
  if (count > 32) WriteSixteen(_mm512_maskz_extracti32x4_epi32(0xF, packed, 2), offsets, out + 32);
  if (count > 48) WriteSixteen(_mm512_maskz_extracti32x4_epi32(0xF, packed, 3), offsets, out + 48);
}

SOLVARRA_WIDE_COMPRESS_TARGET std::size_t IndexWithVbmi2(const char* bytes, std::size_t count,
                                                         CsvMarks& index) {
  const __m512i commas = _mm512_set1_epi8(','), quotes = _mm512_set1_epi8('"');
  const __m512i ctrl_zs = _mm512_set1_epi8(text::kCtrlZ);
  const __m512i returns = _mm512_set1_epi8('\r'), feeds = _mm512_set1_epi8('\n');
  const __m512i byte_indexes = _mm512_loadu_si512(kByteIndexes.data());
  // The counts are kept here, not in `index`: the vector stores may write
  // anything, so the compiler would load them again after each.
  std::uint32_t* marks_out = index.marks;
  std::uint32_t* line_ends_out = index.line_ends;
  *marks_out++ = kLineEndBefore;
  std::size_t block = 0;
  std::uint64_t stops = 0;
  for (; block < count && stops == 0; block += 64) {
    std::size_t left = count - block;
    std::uint64_t valid = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
    // The bytes past the end are not read; they stand as zeros.
    __m512i text = _mm512_maskz_loadu_epi8(valid, bytes + block);
    stops = _mm512_cmpeq_epi8_mask(text, quotes) | _mm512_cmpeq_epi8_mask(text, ctrl_zs);
    valid &= BelowLowest(stops);
    std::uint64_t line_ends =
        (_mm512_cmpeq_epi8_mask(text, returns) | _mm512_cmpeq_epi8_mask(text, feeds)) & valid;
    std::uint64_t marks = (_mm512_cmpeq_epi8_mask(text, commas) & valid) | line_ends;
    int line_end_count = std::popcount(line_ends), mark_count = std::popcount(marks);
    WriteLineEnds(_pext_u64(line_ends, marks), line_end_count,
                  static_cast<std::uint32_t>(marks_out - index.marks), line_ends_out);
    WritePacked(_mm512_maskz_compress_epi8(marks, byte_indexes), mark_count,
                static_cast<std::uint32_t>(block), marks_out);
    line_ends_out += line_end_count;
    marks_out += mark_count;
  }
  index.mark_count = static_cast<std::size_t>(marks_out - index.marks);
  index.line_end_count = static_cast<std::size_t>(line_ends_out - index.line_ends);
  return stops != 0 ? block - 64 + static_cast<std::size_t>(std::countr_zero(stops)) : count;
}

#endif

}  // namespace

std::size_t IndexCsvMarks(const char* bytes, std::size_t count, CsvMarks& index) {
#if SOLVARRA_WIDE_COMPARES
  // Asked once: the processor does not change while the program runs.
  static const bool kVbmi2 = text::avx512::CompressUsable();
  if (kVbmi2) return IndexWithVbmi2(bytes, count, index);
#endif
  return sse2::IndexCsvMarks(bytes, count, index);
}

namespace plain {

std::size_t IndexCsvMarks(const char* bytes, std::size_t count, CsvMarks& index) {
  Start(index);
  for (std::size_t at = 0; at < count; ++at) {
    char c = bytes[at];
    if (IsStop(c)) return at;
    if (!IsMark(c)) continue;
    if (c != ',')
      index.line_ends[index.line_end_count++] = static_cast<std::uint32_t>(index.mark_count);
    index.marks[index.mark_count++] = static_cast<std::uint32_t>(at);
  }
  return count;
}

}  // namespace plain

namespace sse2 {

SOLVARRA_POPCOUNT_CLONES
std::size_t IndexCsvMarks(const char* bytes, std::size_t count, CsvMarks& index) {
  if (!text::kSse2Scans) return plain::IndexCsvMarks(bytes, count, index);
  Start(index);
  std::size_t block = 0;
  for (; block + 64 <= count; block += 64) {
    std::uint64_t stops =
        IndexBlock(bytes + block, static_cast<std::uint32_t>(block), ~std::uint64_t{0}, index);
    if (stops != 0) return block + static_cast<std::size_t>(std::countr_zero(stops));
  }
  if (block < count) {
    // The last bytes, fewer than 64, are looked at in a copy that zeros
    // fill up to a block.
    std::array<char, 64> last{};
    std::memcpy(last.data(), bytes + block, count - block);
    std::uint64_t stops = IndexBlock(last.data(), static_cast<std::uint32_t>(block),
                                     (std::uint64_t{1} << (count - block)) - 1, index);
    if (stops != 0) return block + static_cast<std::size_t>(std::countr_zero(stops));
  }
  return count;
}

}  // namespace sse2

}  // namespace solvarra::readers
