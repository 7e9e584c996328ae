// Catalog numbers in the five characters that the two-line format and the
// Keplerian file's catalog key give them. Numbers up to 99999 are five
// digits with leading zeros; 100000 to 339999 take the Alpha-5 form, their
// first two digits as one letter (A = 10 ... Z = 33, I and O left out, as
// they read like 1 and 0): 100001 is "A0001", 339999 "Z9999". A larger
// number has no five-character form at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace solvarra::readers {

inline constexpr std::uint32_t kFirstAlpha5Number = 100000;
inline constexpr std::uint32_t kFirstNumberPastAlpha5 = 340000;

// The five characters of `number`; nothing from 340000 on.
std::optional<std::string> FiveCharacterCatalog(std::uint32_t number);
// The same into `five`; false, and nothing written, from 340000 on.
bool WriteFiveCharacterCatalog(std::uint32_t number, char* five);

// True for a text of digits alone whose number is 340000 or more.
bool IsPastAlpha5(std::string_view digits);

// The Alpha-5 form of a catalog number written as six digits from 100000 to
// 339999 (as an AMSAT bulletin writes it); nothing for any other text.
std::optional<std::string> Alpha5OfSixDigits(std::string_view digits);

}  // namespace solvarra::readers
