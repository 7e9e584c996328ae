// ShortString: a text of at most 80 single-byte characters, stored inline.
// Storing or appending past 80 characters keeps the first 80; nothing else is
// ever changed about the bytes (no translation, no case folding).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/byte_block.h"
#include "text/simd_scan.h"

#if defined(__SSE2__) && !defined(SOLVARRA_PORTABLE)
#include <emmintrin.h>
#endif

namespace solvarra::text {

inline constexpr std::size_t kShortStringCapacity = 80;

class ShortString {
 public:
  // Every byte of the storage is set from the start (zero until written),
  // as PrefixWord and HasByteBelow read a whole block and mask it to the
  // characters asked for. The readers make their lines once and read into
  // them, so the clearing is not repeated per input line. A copy moves all
  // 80 bytes, which takes a few fixed moves where a copy of the characters
  // in use would call memcpy; the bytes past size() are never read as text.
  ShortString() = default;
  ShortString(const ShortString& other) : chars_(other.chars_), size_(other.size_) {}
  ShortString& operator=(const ShortString& other) {
    if (this != &other) {
      size_ = other.size_;
      std::memcpy(chars_.data(), other.chars_.data(), kShortStringCapacity);
    }
    return *this;
  }
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: implicit by design
  ShortString(const char* text) : ShortString(std::string_view(text)) {}

  void Assign(std::string_view text) {
    size_ = 0;
    Append(text);
  }
  // Takes the first `length` (at most 80) characters of `window`, which must
  // have 80 readable bytes: a fixed-size copy needs no call to memcpy.
  void AssignFromWindow(const char* window, std::size_t length) {
    std::memcpy(chars_.data(), window, kShortStringCapacity);
    size_ = static_cast<std::uint8_t>(length);
  }
  // Takes `text` (its first 80 characters) as Assign does, with a blank for
  // every control byte (below 32, and 127): a name to be shown on one line
  // of its own. Each 16 bytes of the storage that hold it are written in one
  // move, so that a text made for every set of an input and read back at
  // once in 16-byte blocks (the names listed, copied whole) is never held up
  // waiting for its stores. The bytes past the text in its last block
  // become zero.
  void AssignControlsBlanked(std::string_view text) {
#if defined(__SSE2__) && !defined(SOLVARRA_PORTABLE)
    StoreBlanked(text);
#else
    BlankControls(text);
#endif
  }
  // The same for a text that more bytes follow, readable up to the end of
  // the last 16-byte block its first 80 characters reach (a value of a row
  // that the row's later values follow): that block is then read in one
  // move too, and the bytes past the text are not taken.
  void AssignControlsBlankedFollowed(std::string_view text) {
#if defined(__SSE2__) && !defined(SOLVARRA_PORTABLE)
    StoreBlanked<true>(text);
#else
    BlankControls(text);
#endif
  }
  // AssignControlsBlanked byte by byte, its plain twin.
  void BlankControls(std::string_view text) {
    Assign(text);
    for (std::size_t index = 0; index < size_; ++index) {
      auto byte = static_cast<unsigned char>(chars_[index]);
      if (byte < 32 || byte == 127) chars_[index] = ' ';
    }
  }
  // Takes the `length` (at most 8) characters packed in `word`, the first in
  // its low byte, stored in one move: a key read back whole at once
  // (PrefixWord) then comes straight from that store.
  void AssignWord(std::uint64_t word, std::size_t length) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(chars_.data(), &word, sizeof word);
    size_ = static_cast<std::uint8_t>(length < sizeof word ? length : sizeof word);
  }
  void Append(std::string_view text) {
    std::size_t room = kShortStringCapacity - size_;
    std::size_t count = text.size() < room ? text.size() : room;
    CopyBytes(chars_.data() + size_, text.data(), count);
    size_ = static_cast<std::uint8_t>(size_ + count);
  }
  void PushBack(char c) {
    if (size_ < kShortStringCapacity) chars_[size_++] = c;
  }
  // Removes `count` characters from 0-based `pos` (clamped to the text).
  void Erase(std::size_t pos, std::size_t count) {
    if (pos >= size_) return;
    if (count > size_ - pos) count = size_ - pos;
    std::size_t tail = size_ - pos - count;
    for (std::size_t i = 0; i < tail; ++i) chars_[pos + i] = chars_[pos + count + i];
    size_ = static_cast<std::uint8_t>(size_ - count);
  }
  // Shortens the text to `length` characters; never lengthens it.
  void Truncate(std::size_t length) {
    if (length < size_) size_ = static_cast<std::uint8_t>(length);
  }
  void Clear() { size_ = 0; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](std::size_t index) const { return chars_[index]; }
  char& operator[](std::size_t index) { return chars_[index]; }
  std::string_view view() const { return {chars_.data(), size_}; }
  // The first `length` characters (at most 7, and at most size()) and the
  // length, packed into one word: two words are equal exactly when the two
  // prefixes are. Comparing a short key costs one comparison.
  std::uint64_t PrefixWord(std::size_t length) const {
    std::uint64_t word;
    std::memcpy(&word, chars_.data(), sizeof word);  // set bytes, past size() too
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::uint64_t kept = length == 0 ? 0 : word & (~std::uint64_t{0} >> (64 - 8 * length));
    return kept | std::uint64_t{length} << 56;
  }
  // Whether one of the first `length` characters (at most 48, and at most
  // size()) is a byte below `limit` (at least 1). The names listed on
  // screen are checked for control characters before each is kept, so
  // their bytes are compared in three blocks without a loop (the first 48
  // bytes of the storage, set past size() too).
  bool HasByteBelow(std::size_t length, std::uint8_t limit) const {
    return text::HasByteBelow(chars_.data(), length, limit);
  }
  operator std::string_view() const { return view(); }  // NOLINT: implicit by design
  std::string str() const { return std::string(view()); }

  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ShortString& a, const char* b) { return a.view() == b; }
  friend bool operator==(const ShortString& a, const std::string& b) { return a.view() == b; }

 private:
#if defined(__SSE2__) && !defined(SOLVARRA_PORTABLE)
  // A blank for each control byte of `block`.
  static __m128i BlankControlBlock(__m128i block) {
    __m128i control = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(31)), block),
                                   _mm_cmpeq_epi8(block, _mm_set1_epi8(127)));
    return _mm_or_si128(_mm_andnot_si128(control, block),
                        _mm_and_si128(control, _mm_set1_epi8(' ')));
  }

  // Stores `text` (its first 80 characters) with its controls blanked, 16
  // bytes a move; the last block is gathered from the text's own bytes
  // alone, or, where the bytes after the text may be read (`followed`),
  // loaded whole and cut to the text's bytes.
  template <bool followed = false>
  void StoreBlanked(std::string_view text) {
    std::size_t count = text.size() < kShortStringCapacity ? text.size() : kShortStringCapacity;
    std::size_t at = 0;
    for (; at + 16 <= count; at += 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(chars_.data() + at), BlankControlBlock(block));
    }
    if (at < count && followed) {
      const __m128i byte_numbers =
          _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      __m128i kept = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(count - at)), byte_numbers);
      __m128i block =
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at)), kept);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(chars_.data() + at), BlankControlBlock(block));
    } else if (at < count) {
      ByteBlock tail = LoadBlock(text.data() + at, count - at);
      __m128i block = _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(tail.low)),
                                         _mm_cvtsi64_si128(static_cast<long long>(tail.high)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(chars_.data() + at), BlankControlBlock(block));
    }
    size_ = static_cast<std::uint8_t>(count);
  }
#endif

  // Copies `count` bytes. The texts appended are mostly a few characters
  // (a catalog number, a cut field), which two overlapping moves copy
  // without a call to memcpy.
  static void CopyBytes(char* to, const char* from, std::size_t count) {
    auto copy_ends = [&]<typename Word>(Word) {
      Word first, last;
      std::memcpy(&first, from, sizeof first);
      std::memcpy(&last, from + count - sizeof last, sizeof last);
      std::memcpy(to, &first, sizeof first);
      std::memcpy(to + count - sizeof last, &last, sizeof last);
    };
    if (count > 16) {
      std::memcpy(to, from, count);
    } else if (count >= 8) {
      copy_ends(std::uint64_t{});
    } else if (count >= 4) {
      copy_ends(std::uint32_t{});
    } else if (count > 0) {
      to[0] = from[0];
      to[count / 2] = from[count / 2];
      to[count - 1] = from[count - 1];
    }
  }

  std::array<char, kShortStringCapacity> chars_{};  // the first size_ are the text
  std::uint8_t size_ = 0;
};

}  // namespace solvarra::text
