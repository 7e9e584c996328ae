#include "readers/catalog_number.h"

#include <string_view>

namespace solvarra::readers {

namespace {

// The letters for the first digit pairs 10 to 33.
constexpr std::string_view kAlpha5Letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
static_assert(kAlpha5Letters.size() == 24);

void AppendDigits(std::string& text, std::uint32_t value, int count) {
  std::size_t end = text.size() + static_cast<std::size_t>(count);
  text.resize(end);
  for (int index = 1; index <= count; ++index) {
    text[end - static_cast<std::size_t>(index)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

std::optional<std::string> FiveCharacterCatalog(std::uint32_t number) {
  if (number >= kFirstNumberPastAlpha5) return std::nullopt;
  std::string text;
  if (number < kFirstAlpha5Number) {
    AppendDigits(text, number, 5);
  } else {
    text += kAlpha5Letters[number / 10000 - 10];
    AppendDigits(text, number % 10000, 4);
  }
  return text;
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
