#include "readers/catalog_number.h"

#include <algorithm>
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

// Whether `text` is five digits: the number as nearly every set writes it,
// its own five characters.
bool IsFiveDigits(std::string_view text) {
  if (text.size() != 5) return false;
  bool digits = true;
  for (char c : text) digits &= c >= '0' && c <= '9';
  return digits;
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
  // Read for every set of an input, so in one pass by hand.
  CatalogReading reading;
  if (IsFiveDigits(text)) {
    std::copy(text.begin(), text.end(), reading.five.begin());
    reading.form = CatalogReading::Form::kFiveCharacters;
    return reading;
  }
  std::uint32_t number = 0;
  std::size_t significant = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return reading;
    if (significant > 0 || c != '0') ++significant;
    // Past six digits it is far past Z9999; its value is not needed.
    if (significant <= 6) number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (text.empty()) return reading;
  bool fits = significant <= 6 && WriteFiveCharacterCatalog(number, reading.five.data());
  reading.form = fits ? CatalogReading::Form::kFiveCharacters : CatalogReading::Form::kPastZ9999;
  return reading;
}

}  // namespace solvarra::readers
