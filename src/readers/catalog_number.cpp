#include "readers/catalog_number.h"

#include <string_view>

namespace solvarra::readers {

namespace {

// The letters for the first digit pairs 10 to 33.
constexpr std::string_view kAlpha5Letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
static_assert(kAlpha5Letters.size() == 24);

// Writes the `count` last digits of `value` at `digits`.
void WriteDigits(char* digits, std::uint32_t value, int count) {
  for (int index = count - 1; index >= 0; --index) {
    digits[index] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

bool WriteFiveCharacterCatalog(std::uint32_t number, char* five) {
  if (number >= kFirstNumberPastAlpha5) return false;
  if (number < kFirstAlpha5Number) {
    WriteDigits(five, number, 5);
  } else {
    five[0] = kAlpha5Letters[number / 10000 - 10];
    WriteDigits(five + 1, number % 10000, 4);
  }
  return true;
}

std::optional<std::string> FiveCharacterCatalog(std::uint32_t number) {
  std::string text(5, ' ');
  if (!WriteFiveCharacterCatalog(number, text.data())) return std::nullopt;
  return text;
}

bool IsPastAlpha5(std::string_view digits) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return false;
  digits.remove_prefix(first);
  if (digits.size() != 6) return digits.size() > 6;
  return digits >= "340000";
}

std::optional<std::string> Alpha5OfSixDigits(std::string_view digits) {
  if (digits.size() != 6) return std::nullopt;
  std::uint32_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (number < kFirstAlpha5Number) return std::nullopt;
  return FiveCharacterCatalog(number);
}

}  // namespace solvarra::readers
