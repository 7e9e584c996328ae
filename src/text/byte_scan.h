// Finding the first byte of a kind in a text eight bytes at a time. Element
// files are read line by line and searched for labels; looking at every byte
// on its own dominated the time of a large run.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace solvarra::text {

inline constexpr std::uint64_t kEveryByteOne = 0x0101010101010101;
inline constexpr std::uint64_t kEveryByteHigh = 0x8080808080808080;

// Marks the bytes of `word` below `limit` (at most 128) by their top bit: the
// subtraction borrows into the top bit of exactly those bytes. Marks above
// the lowest one may be false; the lowest one is always right.
constexpr std::uint64_t BytesBelow(std::uint64_t word, std::uint8_t limit) {
  return (word - kEveryByteOne * limit) & ~word & kEveryByteHigh;
}

// Marks the bytes of `word` equal to `c`, with the same guarantee.
constexpr std::uint64_t BytesEqual(std::uint64_t word, char c) {
  return BytesBelow(word ^ (kEveryByteOne * static_cast<unsigned char>(c)), 1);
}

// The index of the first of the `count` bytes that `accept` takes, or
// `count`. `marks` flags the bytes of a word that may be taken, never missing
// one, so the words without a mark are passed over whole.
template <typename Marks, typename Accept>
std::size_t ScanBytes(const char* bytes, std::size_t count, Marks marks, Accept accept) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  std::size_t index = 0;
  while (index + kWord <= count) {
    std::uint64_t word;
    std::memcpy(&word, bytes + index, kWord);
    std::uint64_t marked = marks(word);
    if (marked == 0) {
      index += kWord;
      continue;
    }
    if constexpr (std::endian::native == std::endian::little) {
      // The first byte in memory is the word's lowest.
      index += static_cast<std::size_t>(std::countr_zero(marked)) / 8;
      if (accept(bytes[index])) return index;
      ++index;
    } else {
      for (std::size_t end = index + kWord; index < end; ++index) {
        if (accept(bytes[index])) return index;
      }
    }
  }
  while (index < count && !accept(bytes[index])) ++index;
  return index;
}

}  // namespace solvarra::text
