// A few bytes of a text read into words, without reading a byte outside
// them. A value built in a register and stored in one move can be read back
// at once in one move; bytes stored one by one, or in two overlapping short
// moves, hold a wider read back until the stores reach the cache, which
// costs more than the copy itself.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace solvarra::text {

// The first `count` bytes (at most 8) of `bytes`, the first in the low byte
// of the word; the bytes past them are zero. Only those `count` bytes are
// read.
inline std::uint64_t LoadWord(const char* bytes, std::size_t count) {
  if constexpr (std::endian::native != std::endian::little) {
    std::uint64_t word = 0;
    for (std::size_t at = 0; at < count && at < 8; ++at) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at])) << (8 * at);
    }
    return word;
  }
  auto load = [&]<typename Word>(Word, std::size_t at) {
    Word word;
    std::memcpy(&word, bytes + at, sizeof word);
    return static_cast<std::uint64_t>(word);
  };
  if (count >= 8) return load(std::uint64_t{}, 0);
  if (count >= 4) {
    // Two overlapping moves; the bytes both read are the same.
    return load(std::uint32_t{}, 0) | load(std::uint32_t{}, count - 4) << (8 * (count - 4));
  }
  if (count == 0) return 0;
  auto byte = [&](std::size_t at) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at])) << (8 * at);
  };
  return byte(0) | byte(count / 2) | byte(count - 1);
}

// Sixteen bytes as two words: the first eight in `low`.
struct ByteBlock {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// The first `count` bytes (at most 16) of `bytes` as a block, the bytes past
// them zero; only those `count` bytes are read.
inline ByteBlock LoadBlock(const char* bytes, std::size_t count) {
  if (count < 8 || std::endian::native != std::endian::little) {
    if (count <= 8) return {LoadWord(bytes, count), 0};
    return {LoadWord(bytes, 8), LoadWord(bytes + 8, count - 8)};
  }
  // From 8 bytes on, without a branch on the count (texts of every length
  // would mispredict it): the second word is the 8 bytes that end the text,
  // shifted down past those the first word holds, by 0 to 64 bits in two
  // steps.
  std::uint64_t low, last;
  std::memcpy(&low, bytes, sizeof low);
  std::memcpy(&last, bytes + count - 8, sizeof last);
  std::size_t shift = 8 * (16 - count);
  return {low, (last >> (shift / 2)) >> (shift - shift / 2)};
}

}  // namespace solvarra::text
