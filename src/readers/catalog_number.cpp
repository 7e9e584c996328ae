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

CatalogReading ReadCatalogNumber(std::string_view text) {
  CatalogReading reading;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return reading;
  }
  std::size_t first = text.find_first_not_of('0');
  text.remove_prefix(first == std::string_view::npos ? text.size() : first);
  // Past six significant digits it is far past Z9999; its value is not needed.
  std::uint32_t number = 0;
  for (char c : text.substr(0, 7)) number = number * 10 + static_cast<std::uint32_t>(c - '0');
  bool fits = text.size() <= 6 && WriteFiveCharacterCatalog(number, reading.five.data());
  reading.form = fits ? CatalogReading::Form::kFiveCharacters : CatalogReading::Form::kPastZ9999;
  return reading;
}

}  // namespace solvarra::readers
