/*
 * Rounds decimal numbers by editing their digit string. The text is first split into a sign, a run
 * of digits and a power of ten; the digits are then padded or cut to whole units of the last
 * decimal wanted, and that string is split into whole part and fraction. Text that doesn't parse
 * gives nothing at each stage, so no partial result gets out.
 */
#include "text/decimal_text.h"

#include <cstddef>

#include "text/blank_trim.h"

namespace solvarra::text {

namespace {

constexpr int kLargestExponent = 400;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number as its digits and a power of ten: value = digits * 10^scale.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int scale = 0;
};

// Reads an exponent's optional sign and digits; nothing when there are none
// or it lies beyond the largest exponent.
std::optional<int> ReadExponent(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int exponent = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    exponent = exponent * 10 + (c - '0');
    // Tested after each digit, so the int can't overflow however long the exponent is: it peaks at
    // 4009.
    if (exponent > kLargestExponent) return std::nullopt;
  }
  return negative ? -exponent : exponent;
}

std::optional<DecimalDigits> ReadDecimal(std::string_view text) {
  DecimalDigits number;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    number.negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::size_t index = 0;
  bool point = false;
  int fraction_digits = 0;
  for (; index < text.size(); ++index) {
    char c = text[index];
    if (IsDigit(c)) {
      number.digits += c;
      if (point) ++fraction_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A point alone, or an exponent with no digits before it, is no number.
  if (number.digits.empty()) return std::nullopt;
  int exponent = 0;
  if (index < text.size()) {
    if (text[index] != 'E' && text[index] != 'e') return std::nullopt;
    std::optional<int> read = ReadExponent(text.substr(index + 1));
    if (!read) return std::nullopt;
    exponent = *read;
  }
  // "12.5e1" gives digits "125" and scale 1 - 1 = 0.
  number.scale = exponent - fraction_digits;
  return number;
}

// Adds one unit in the last place of a string of digits.
void Increment(std::string& digits) {
  // Carries leftward through nines: "199" becomes "200", "999" becomes "1000", and an empty string
  // "1".
  for (std::size_t index = digits.size(); index-- > 0;) {
    if (digits[index] != '9') {
      ++digits[index];
      return;
    }
    digits[index] = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

std::optional<RoundedDecimal> RoundDecimal(std::string_view text, int decimals) {
  std::optional<DecimalDigits> number = ReadDecimal(Trim(text, kSpacesAndTabs));
  if (!number) return std::nullopt;
  // The value in units of the last decimal kept: digits * 10^shift.
  int shift = number->scale + decimals;
  std::string units = number->digits;
  if (shift >= 0) {
    units.append(static_cast<std::size_t>(shift), '0');
  } else {
    std::size_t dropped = static_cast<std::size_t>(-shift);
    // Must be read before the cut. The first dropped digit decides: 97.43215 to 4 decimals drops
    // the 5, and 974321 becomes 974322. When more digits are dropped than exist, the value is
    // below a tenth of a unit and goes to zero.
    bool round_up = dropped <= units.size() && units[units.size() - dropped] >= '5';
    units.resize(dropped < units.size() ? units.size() - dropped : 0);
    if (round_up) Increment(units);
  }
  std::size_t first = units.find_first_not_of('0');
  units.erase(0, first == std::string::npos ? units.size() : first);
  RoundedDecimal rounded;
  rounded.negative = number->negative;
  std::size_t fraction_length = static_cast<std::size_t>(decimals);
  // Restores zeros the strip removed: 0.05 to 4 decimals is "500" here, then "0500", leaving the
  // whole part empty.
  if (units.size() < fraction_length) units.insert(0, fraction_length - units.size(), '0');
  rounded.whole = units.substr(0, units.size() - fraction_length);
  rounded.fraction = units.substr(units.size() - fraction_length);
  return rounded;
}

}  // namespace solvarra::text
