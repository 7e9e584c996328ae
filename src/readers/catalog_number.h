// Catalog numbers in the five characters that the two-line format and the
// Keplerian file's catalog key give them. Numbers up to 99999 are five
// digits with leading zeros; 100000 to 339999 take the Alpha-5 form, their
// first two digits as one letter (A = 10 ... Z = 33, I and O left out, as
// they read like 1 and 0): 100001 is "A0001", 339999 "Z9999". A larger
// number has no five-character form at all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_block.h"
#include "text/byte_scan.h"

namespace solvarra::readers {

inline constexpr std::uint32_t kFirstAlpha5Number = 100000;
inline constexpr std::uint32_t kFirstNumberPastAlpha5 = 340000;

// The five characters of `number`; nothing from 340000 on.
std::optional<std::string> FiveCharacterCatalog(std::uint32_t number);
// The same into `five`; false, and nothing written, from 340000 on.
bool WriteFiveCharacterCatalog(std::uint32_t number, char* five);

// What a catalog number's text comes to.
struct CatalogReading {
  enum class Form {
    kFiveCharacters,  // `five` holds them
    kPastZ9999,       // a number of 340000 or more: no five characters hold it
    kNotDigits,       // empty, or not digits alone: no number to read
  };
  Form form = Form::kNotDigits;
  std::array<char, 5> five = {};
  std::string_view FiveView() const { return {five.data(), five.size()}; }
};

// The one rule by which every reader reads a catalog number: a text of
// digits alone is the number it writes, leading zeros counting for nothing
// ("0100001" is 100001, "A0001"; "7530" is "07530"), in its five characters
// or past Z9999. A plain five-digit text is its own five characters. Any
// other text (a blank, a sign, a letter) is no number here: the caller keeps
// it as written or refuses it.
CatalogReading ReadCatalogNumber(std::string_view text);

}  // namespace solvarra::readers

namespace solvarra::readers {

// ReadCatalogNumber's five characters for a text of one to five digits, the
// form nearly every message writes, packed in a word (the first character
// in its low byte) and read without a look at each byte; 0 for any other
// text, which ReadCatalogNumber then reads.
inline std::uint64_t ReadShortCatalogNumber(std::string_view text) {
  std::size_t count = text.size();
  if (count == 0 || count > 5) return 0;
  std::uint64_t word = text::LoadWord(text.data(), count);
  // A byte is a digit when it is below 128, adding 0x46 leaves its top bit
  // clear (below ':') and taking 0x30 does too (from '0' up). The lowest
  // byte that is no digit is always marked; the bytes past the text are not
  // looked at.
  std::uint64_t kept = (std::uint64_t{1} << (8 * count)) - 1;
  std::uint64_t not_digits =
      (word | (word + text::kEveryByteOne * 0x46) | (word - text::kEveryByteOne * 0x30)) &
      text::kEveryByteHigh & kept;
  if (not_digits != 0) return 0;
  std::size_t zeros = 5 - count;
  std::uint64_t leading_zeros = (std::uint64_t{1} << (8 * zeros)) - 1;
  return (word << (8 * zeros)) | (text::kEveryByteOne * '0' & leading_zeros);
}

}  // namespace solvarra::readers
