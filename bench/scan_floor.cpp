// The floor of what reading a file can cost the program: the file read once
// in the chunks the program reads it in, and every byte looked at once in one
// SIMD pass (its line feeds counted, sixteen bytes at a time with SSE2), with
// nothing else done. It prints the count, so the pass is not optimised away.
//
// Usage: scan_floor FILE
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// As the program's reader asks for (text::kReadChunk).
constexpr std::size_t kChunk = 128 * 1024;

long LineFeeds(const char* bytes, std::size_t count) {
  long found = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each byte of `counts` counts the hits in its lane, summed up before it
  // can overflow: no popcount, which the default target lacks.
  const __m128i line_feed = _mm_set1_epi8('\n');
  while (i + 16 <= count) {
    __m128i counts = _mm_setzero_si128();
    for (int round = 0; round < 255 && i + 16 <= count; ++round, i += 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(block, line_feed));
    }
    __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    found += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
#endif
  for (; i < count; ++i) found += bytes[i] == '\n';
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan_floor FILE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 2;
  auto buffer = std::make_unique<char[]>(kChunk);
  long line_feeds = 0;
  for (;;) {
    ssize_t got = read(fd, buffer.get(), kChunk);
    if (got < 0) return 2;
    if (got == 0) break;
    line_feeds += LineFeeds(buffer.get(), static_cast<std::size_t>(got));
  }
  std::printf("%ld\n", line_feeds);
  return 0;
}
