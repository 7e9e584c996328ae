#include "text/simd_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace solvarra::text {
namespace {

// The scans are held against a look at each byte on their own: the one the
// build chose (SSE2 where it is built) and the plain twin, which a build
// without SSE2 runs. Every buffer is allocated to its exact size at an
// offset of 0 to 15 from a 16-byte boundary, so a block read past the end
// shows under AddressSanitizer, and its bytes take every value.
constexpr std::size_t kAlignments = 16;
// Past a line's 80 characters and its 81-byte window, and over six blocks.
constexpr std::size_t kLongestScan = 100;
const char* const kChosen = kSse2Scans ? "SSE2" : "plain";

using Finder = std::size_t (*)(const char*, std::size_t);
using LineLength = std::size_t (*)(const char*);
using ByteTest = bool (*)(const char*, std::size_t, std::uint8_t);
using Interleaver = void (*)(const char*, std::size_t, std::uint8_t, unsigned char*);

template <typename Function>
struct Variant {
  const char* name;
  Function function;
};

const Variant<Finder> kFinders[] = {{kChosen, &FindLineStop}, {"plain", &plain::FindLineStop}};
const Variant<LineLength> kLineLengths[] = {{kChosen, &LineLengthInWindow},
                                            {"plain", &plain::LineLengthInWindow}};
const Variant<ByteTest> kByteTests[] = {{kChosen, &HasByteBelow}, {"plain", &plain::HasByteBelow}};
const Variant<Interleaver> kInterleavers[] = {{kChosen, &InterleaveBytes},
                                              {"plain", &plain::InterleaveBytes}};

std::size_t EachByteFindLineStop(const char* bytes, std::size_t count) {
  std::size_t index = 0;
  while (index < count && bytes[index] != '\r' && bytes[index] != '\n' && bytes[index] != 26) {
    ++index;
  }
  return index;
}

// `length` bytes at `offset` from a 16-byte boundary, in storage that ends
// right after them.
class Buffer {
 public:
  Buffer(std::size_t offset, std::size_t length) : storage_(offset + length), offset_(offset) {}
  char* data() { return storage_.data() + offset_; }
  bool Aligned() const { return reinterpret_cast<std::uintptr_t>(storage_.data()) % 16 == 0; }

 private:
  std::vector<char> storage_;
  std::size_t offset_;
};

// Bytes of every value but the three line stops; 0 to 31 among them, which
// the scans must pass over.
char OrdinaryByte(std::mt19937& random) {
  for (;;) {
    char c = static_cast<char>(random() % 256);
    if (c != '\r' && c != '\n' && c != 26) return c;
  }
}

char AnyByte(std::mt19937& random) { return static_cast<char>(random() % 256); }

// Ordinary bytes before `stop_at`, a line stop there (when it lies within the
// bytes), and any bytes after it, more line stops among them.
void FillWithStopAt(char* bytes, std::size_t count, std::size_t stop_at, std::mt19937& random) {
  static const char kStops[] = {'\r', '\n', 26};
  for (std::size_t i = 0; i < count; ++i) {
    if (i < stop_at) {
      bytes[i] = OrdinaryByte(random);
    } else if (i == stop_at) {
      bytes[i] = kStops[random() % 3];
    } else {
      bytes[i] = random() % 4 == 0 ? kStops[random() % 3] : AnyByte(random);
    }
  }
}

TEST(SimdScanTest, FindLineStopFindsTheFirstLineStopAtEveryAlignmentAndLength) {
  std::mt19937 random(1);
  for (const auto& finder : kFinders) {
    for (std::size_t offset = 0; offset < kAlignments; ++offset) {
      for (std::size_t count = 0; count <= kLongestScan; ++count) {
        for (std::size_t stop_at = 0; stop_at <= count; ++stop_at) {
          Buffer buffer(offset, count);
          ASSERT_TRUE(buffer.Aligned());
          FillWithStopAt(buffer.data(), count, stop_at, random);
          ASSERT_EQ(finder.function(buffer.data(), count), stop_at)
              << finder.name << ": offset " << offset << ", count " << count;
        }
      }
    }
  }
}

// Each byte value in each place of six blocks, the other bytes printable.
TEST(SimdScanTest, FindLineStopTellsEveryByteValueInEveryPlace) {
  constexpr std::size_t kCount = 96;
  for (const auto& finder : kFinders) {
    for (std::size_t offset = 0; offset < kAlignments; ++offset) {
      Buffer buffer(offset, kCount);
      std::fill_n(buffer.data(), kCount, 'x');
      for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        const bool stops = c == '\r' || c == '\n' || c == 26;
        for (std::size_t place = 0; place < kCount; ++place) {
          buffer.data()[place] = c;
          ASSERT_EQ(finder.function(buffer.data(), kCount), stops ? place : kCount)
              << finder.name << ": value " << value << " at " << place << ", offset " << offset;
          buffer.data()[place] = 'x';
        }
      }
    }
  }
}

const Variant<Finder> kQuotedTextFinders[] = {{kChosen, &FindQuotedTextStop},
                                              {"plain", &plain::FindQuotedTextStop}};

// Random bytes, the plain ones (printable ASCII but for the quote and the
// backslash) more often than not, so that runs of them of every length
// reach the blocks' edges; each scan is held against a look at each byte.
TEST(SimdScanTest, FindQuotedTextStopFindsTheFirstStopAtEveryAlignmentAndLength) {
  std::mt19937 random(6);
  auto plain_byte = [&] {
    for (;;) {
      char c = static_cast<char>(' ' + random() % 95);
      if (c != '"' && c != '\\') return c;
    }
  };
  for (const auto& finder : kQuotedTextFinders) {
    for (std::size_t offset = 0; offset < kAlignments; ++offset) {
      for (std::size_t count = 0; count <= kLongestScan; ++count) {
        for (int round = 0; round < 16; ++round) {
          Buffer buffer(offset, count);
          for (std::size_t i = 0; i < count; ++i) {
            buffer.data()[i] = random() % 16 == 0 ? AnyByte(random) : plain_byte();
          }
          std::size_t expected = 0;
          while (expected < count && !IsQuotedTextStop(buffer.data()[expected])) ++expected;
          ASSERT_EQ(finder.function(buffer.data(), count), expected)
              << finder.name << ": offset " << offset << ", count " << count;
        }
      }
    }
  }
}

// Each byte value in each place of six blocks, the others plain: the quote,
// the backslash, 0 to 31 and 128 to 255 stop the scan, nothing else does.
TEST(SimdScanTest, FindQuotedTextStopTellsEveryByteValueInEveryPlace) {
  constexpr std::size_t kCount = 96;
  for (const auto& finder : kQuotedTextFinders) {
    Buffer buffer(3, kCount);
    std::fill_n(buffer.data(), kCount, 'x');
    for (int value = 0; value < 256; ++value) {
      const char c = static_cast<char>(value);
      const bool stops = c == '"' || c == '\\' || value < 32 || value >= 128;
      ASSERT_EQ(IsQuotedTextStop(c), stops) << "value " << value;
      for (std::size_t place = 0; place < kCount; ++place) {
        buffer.data()[place] = c;
        ASSERT_EQ(finder.function(buffer.data(), kCount), stops ? place : kCount)
            << finder.name << ": value " << value << " at " << place;
        buffer.data()[place] = 'x';
      }
    }
  }
}

// The first line stop within the 81-byte window, or more than 80 when there
// is none; bytes past the window never count.
TEST(SimdScanTest, LineLengthInWindowIsTheFirstLineStopWithinTheWindow) {
  std::mt19937 random(2);
  for (const auto& line_length : kLineLengths) {
    for (std::size_t offset = 0; offset < kAlignments; ++offset) {
      for (int round = 0; round < 8; ++round) {
        // A stop_at of kWindowBytes puts no line stop in the window.
        for (std::size_t stop_at = 0; stop_at <= kWindowBytes; ++stop_at) {
          Buffer buffer(offset, kWindowBytes);
          FillWithStopAt(buffer.data(), kWindowBytes, stop_at, random);
          std::size_t expected = EachByteFindLineStop(buffer.data(), kWindowBytes);
          std::size_t length = line_length.function(buffer.data());
          if (expected <= kWindowCharacters) {
            ASSERT_EQ(length, expected) << line_length.name << ": offset " << offset;
          } else {
            ASSERT_GT(length, kWindowCharacters) << line_length.name << ": offset " << offset;
          }
        }
      }
    }
  }
}

// The bytes before one below the limit are at or above it; the bytes after
// it take any value, and those past `length` must never count.
TEST(SimdScanTest, HasByteBelowSeesOnlyTheFirstLengthBytes) {
  constexpr std::size_t kBytes = 48;
  std::mt19937 random(3);
  for (const auto& test : kByteTests) {
    for (std::size_t offset = 0; offset < kAlignments; ++offset) {
      for (int limit : {1, 2, 8, 13, 14, 31, 32, 33, 96, 127, 128, 129, 200, 255}) {
        for (std::size_t below_at = 0; below_at <= kBytes; ++below_at) {
          Buffer buffer(offset, kBytes);
          char* bytes = buffer.data();
          for (std::size_t i = 0; i < kBytes; ++i) {
            bytes[i] = i < below_at ? static_cast<char>(limit + random() % (256 - limit))
                                    : AnyByte(random);
          }
          if (below_at < kBytes) bytes[below_at] = static_cast<char>(random() % limit);
          for (std::size_t length = 0; length <= kBytes; ++length) {
            bool expected = false;
            for (std::size_t i = 0; i < length; ++i) {
              expected |= static_cast<unsigned char>(bytes[i]) < limit;
            }
            ASSERT_EQ(test.function(bytes, length, static_cast<std::uint8_t>(limit)), expected)
                << test.name << ": limit " << limit << ", below at " << below_at << " of " << length
                << ", offset " << offset;
          }
        }
      }
    }
  }
}

// Every byte and the attribute after it, at every alignment of the bytes
// and of the pairs; the bytes around the pairs stay as they were.
TEST(SimdScanTest, InterleaveBytesPairsEachByteAndWritesNothingElse) {
  constexpr unsigned char kUntouched = 0xA5;
  constexpr std::size_t kGuard = 16;
  std::mt19937 random(4);
  for (const auto& interleaver : kInterleavers) {
    for (std::size_t offset = 0; offset < kAlignments; ++offset) {
      std::size_t pairs_offset = (offset * 7) % kAlignments;
      for (std::size_t count = 0; count <= kLongestScan; ++count) {
        Buffer bytes(offset, count);
        for (std::size_t i = 0; i < count; ++i) bytes.data()[i] = AnyByte(random);
        auto second = static_cast<std::uint8_t>(random() % 256);
        std::vector<unsigned char> pairs(pairs_offset + 2 * count + kGuard, kUntouched);
        interleaver.function(bytes.data(), count, second, pairs.data() + pairs_offset);
        std::vector<unsigned char> expected(pairs.size(), kUntouched);
        for (std::size_t i = 0; i < count; ++i) {
          expected[pairs_offset + 2 * i] = static_cast<unsigned char>(bytes.data()[i]);
          expected[pairs_offset + 2 * i + 1] = second;
        }
        ASSERT_EQ(pairs, expected)
            << interleaver.name << ": offset " << offset << ", count " << count;
      }
    }
  }
}

// The word-at-a-time scan under the plain line stop search: the first byte
// equal to a value, for every value, with only the words that may hold it
// looked at byte by byte.
TEST(SimdScanTest, ScanBytesFindsTheFirstByteOfEveryValue) {
  std::mt19937 random(5);
  for (int value = 0; value < 256; ++value) {
    const char wanted = static_cast<char>(value);
    for (std::size_t offset = 0; offset < kAlignments; ++offset) {
      std::size_t count = random() % (kLongestScan + 1);
      std::size_t wanted_at = random() % (count + 1);
      Buffer buffer(offset, count);
      char* bytes = buffer.data();
      for (std::size_t i = 0; i < count; ++i) {
        do bytes[i] = AnyByte(random);
        while (i < wanted_at && bytes[i] == wanted);
      }
      if (wanted_at < count) bytes[wanted_at] = wanted;
      std::size_t found = ScanBytes(
          bytes, count, [&](std::uint64_t word) { return BytesEqual(word, wanted); },
          [&](char c) { return c == wanted; });
      ASSERT_EQ(found, wanted_at) << "value " << value << ", count " << count;
    }
  }
}

TEST(SimdScanTest, ByteMarks64MarksEveryByteOfTheThreeValuesAndNoOther) {
  std::mt19937 random(64);
  std::array<char, 64> block;
  for (int round = 0; round < 2000; ++round) {
    for (char& c : block) c = static_cast<char>(round % 2 ? random() % 6 + '\n' : random());
    char a = block[random() % 64], b = block[random() % 64], c = static_cast<char>(random());
    std::uint64_t expected = 0;
    for (unsigned i = 0; i < 64; ++i) {
      expected |= std::uint64_t{block[i] == a || block[i] == b || block[i] == c} << i;
    }
    ASSERT_EQ(ByteMarks64(block.data(), a, b, c), expected);
    ASSERT_EQ(plain::ByteMarks64(block.data(), a, b, c), expected);
  }
}

}  // namespace
}  // namespace solvarra::text
