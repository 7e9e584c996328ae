// Where the commas and line ends of CSV text stand, found 64 bytes at a time:
// the index that the CSV reader takes its rows without quotes from. Each way
// of finding them stands beside its plain twin of the same meaning; which one
// the reader uses is chosen here and only here: the processor's 64-byte
// compares and compress (AVX-512 VBMI2) where it has them, asked once as the
// program runs, on x86-64 systems of ELF programs (Windows' compiler keeps
// the stack aligned for no vector of 64 bytes), else SSE2 where the compiler
// targets it, and the plain twin on every other processor and in a build
// configured with SOLVARRA_PORTABLE.
#pragma once

#include <cstddef>
#include <cstdint>

namespace solvarra::readers {

// The mark of the line end before the text's first byte: the first value
// begins one past it, at 0.
inline constexpr std::uint32_t kLineEndBefore = ~std::uint32_t{0};

// Room past the marks of the bytes indexed that the writers may fill.
inline constexpr std::size_t kCsvMarksSlack = 80;

// The index of `count` bytes. `marks` (room for count + 1 + kCsvMarksSlack)
// gets kLineEndBefore, then the index of every comma, CR and LF in the order
// they stand; `line_ends` (room for count + kCsvMarksSlack) the numbers in
// `marks` of the CRs and LFs.
struct CsvMarks {
  std::uint32_t* marks;
  std::uint32_t* line_ends;
  std::size_t mark_count = 0;
  std::size_t line_end_count = 0;
};

// Indexes the `count` bytes at `bytes` up to the first double quote or
// Ctrl-Z (26), which no mark goes past; gives the index of that byte, or
// `count`.
std::size_t IndexCsvMarks(const char* bytes, std::size_t count, CsvMarks& index);

namespace plain {
// The same, a byte at a time: the twin the tests hold the others against.
std::size_t IndexCsvMarks(const char* bytes, std::size_t count, CsvMarks& index);
}  // namespace plain

namespace sse2 {
// The same, sixteen bytes compared at a time; on a processor without SSE2
// and in the portable build, the plain twin.
std::size_t IndexCsvMarks(const char* bytes, std::size_t count, CsvMarks& index);
}  // namespace sse2

}  // namespace solvarra::readers
