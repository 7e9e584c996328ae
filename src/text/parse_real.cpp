#include "text/parse_real.h"

#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/text_operations.h"

namespace solvarra::text {
namespace {

constexpr std::int64_t kMinExponent = -63;
constexpr std::int64_t kMaxExponent = 63;
// Limits of the exponent minus the number of fraction digits.
constexpr std::int64_t kMinScale = -74;
constexpr std::int64_t kMaxScale = 38;
// Exponent digits beyond this only push the value further out of range, so the
// running exponent stops growing here instead of overflowing.
constexpr std::int64_t kExponentCeiling = 1'000'000;

// A positive decimal number 0.digits * 10^point with no leading or trailing
// zero digit, so that two of them compare by point first and then as strings.
struct DecimalMagnitude {
  std::string_view digits;
  std::int64_t point = 0;
};

// The largest real (2 - 2^-39) * 2^126 = 2^127 - 2^87 and the smallest
// magnitude 2^-128, written out exactly.
constexpr DecimalMagnitude kLargestReal{"1701411834603144892267766311815217152", 39};
constexpr DecimalMagnitude kSmallestMagnitude{
    "293873587705571876992184134305561419454666389193021880377187926569604314863681793212890625",
    -38};

// The pieces of a text that has the accepted form.
struct NumberPieces {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
  std::int64_t exponent = 0;
};

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return INT_MAX;
}

int ToPosition(std::size_t index) {
  return index < static_cast<std::size_t>(INT_MAX) ? static_cast<int>(index) + 1 : INT_MAX;
}

// Walks the text from left to right. On a mismatch `error` becomes the 1-based
// position of the character that does not fit, which is length + 1 when the
// text ended while something was still required.
struct Scanner {
  std::string_view text;
  std::size_t next = 0;
  int error = 0;

  bool AtEnd() const { return next >= text.size(); }
  bool Accept(char c) {
    if (AtEnd() || text[next] != c) return false;
    ++next;
    return true;
  }
  void Fail() { error = ToPosition(next); }
  // Takes a run of at least one digit of `base` (10 or 16).
  bool TakeDigits(int base, std::string_view& run) {
    std::size_t start = next;
    while (!AtEnd() && DigitValue(text[next]) < base) ++next;
    if (next == start) {
      Fail();
      return false;
    }
    run = text.substr(start, next - start);
    return true;
  }
};

// Reads the exponent after "E" or "e": an optional sign, then decimal digits
// or "$" and hexadecimal digits.
bool ScanExponent(Scanner& scanner, std::int64_t& exponent) {
  bool negative = scanner.Accept('-');
  if (!negative) scanner.Accept('+');
  int base = scanner.Accept('$') ? 16 : 10;
  std::string_view digits;
  if (!scanner.TakeDigits(base, digits)) return false;
  exponent = 0;
  for (char c : digits) {
    exponent = exponent * base + DigitValue(c);
    if (exponent > kExponentCeiling) exponent = kExponentCeiling;
  }
  if (negative) exponent = -exponent;
  return true;
}

// Splits the text into its pieces; returns 0 or the error position.
int ScanNumber(std::string_view text, NumberPieces& pieces) {
  Scanner scanner{text};
  while (scanner.Accept(kBlank)) {
  }
  pieces.negative = scanner.Accept('-');
  if (!pieces.negative) scanner.Accept('+');
  if (!scanner.TakeDigits(10, pieces.whole)) return scanner.error;
  if (scanner.Accept('.') && !scanner.TakeDigits(10, pieces.fraction)) return scanner.error;
  if ((scanner.Accept('E') || scanner.Accept('e')) && !ScanExponent(scanner, pieces.exponent)) {
    return scanner.error;
  }
  if (!scanner.AtEnd()) {
    scanner.Fail();
    return scanner.error;
  }
  return 0;
}

// The significant digits of whole and fraction as one integer, times
// 10^scale; empty digits stand for zero.
struct SignificantDigits {
  std::string digits;
  std::int64_t scale = 0;
};

SignificantDigits KeepSignificantDigits(const NumberPieces& pieces, std::int64_t scale) {
  SignificantDigits kept{std::string(pieces.whole), scale};
  kept.digits.append(pieces.fraction);
  std::size_t first = kept.digits.find_first_not_of('0');
  if (first == std::string::npos) return {};
  std::size_t last = kept.digits.find_last_not_of('0');
  kept.scale += static_cast<std::int64_t>(kept.digits.size() - 1 - last);
  kept.digits = kept.digits.substr(first, last + 1 - first);
  return kept;
}

// Exact three-way comparison of a non-zero number with a bound.
int CompareMagnitude(const SignificantDigits& number, const DecimalMagnitude& bound) {
  std::int64_t point = static_cast<std::int64_t>(number.digits.size()) + number.scale;
  if (point != bound.point) return point < bound.point ? -1 : 1;
  return std::string_view(number.digits).compare(bound.digits);
}

// The correctly rounded double of digits * 10^scale. The caller has checked
// that the number lies within the magnitude range, so it neither overflows
// nor underflows.
double ConvertDigits(const SignificantDigits& number) {
  std::string text = number.digits + 'e' + std::to_string(number.scale);
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
  return value;
}

}  // namespace

ParsedReal ParseReal(std::string_view text) {
  NumberPieces pieces;
  if (int error = ScanNumber(text, pieces); error != 0) return {0.0, error};

  const ParsedReal rejected{0.0, ToPosition(text.size())};
  std::int64_t scale = pieces.exponent - static_cast<std::int64_t>(pieces.fraction.size());
  if (pieces.exponent < kMinExponent || pieces.exponent > kMaxExponent) return rejected;
  if (scale < kMinScale || scale > kMaxScale) return rejected;

  SignificantDigits number = KeepSignificantDigits(pieces, scale);
  if (number.digits.empty()) return {0.0, 0};
  if (CompareMagnitude(number, kLargestReal) > 0) return rejected;
  if (CompareMagnitude(number, kSmallestMagnitude) < 0) return {0.0, 0};
  double magnitude = ConvertDigits(number);
  return {pieces.negative ? -magnitude : magnitude, 0};
}

}  // namespace solvarra::text
