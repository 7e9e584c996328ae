#include "text/format_fixed.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace solvarra::text {
namespace {

constexpr int kMaxDecimals = 11;
constexpr int kMaxUsedDigits = 11;
constexpr int kLeadingDigitCount = 12;
// Digits after the first in the quick scientific form: 17 significant digits,
// five more than are kept.
constexpr int kQuickPrecision = 16;
// The exact scientific form of any double needs at most 767 digits after the
// first (the smallest normal numbers with an odd mantissa), plus "d.", "e-308".
constexpr std::size_t kScientificBufferSize = 800;

// The first 12 significant decimal digits of a magnitude, cut, standing for
// d1.d2d3... * 10^exponent.
struct LeadingDigits {
  std::array<char, kLeadingDigitCount> digits;
  int exponent = 0;
};

// The digits kept after rounding; positions beyond `count` are zeros.
struct UsedDigits {
  std::array<char, kMaxUsedDigits> digits{};
  int count = 0;
  int exponent = 0;
};

// Reads the leading digits from std::to_chars scientific text "d.ddd...e-xx"
// that holds at least 12 significant digits.
LeadingDigits ReadScientific(const char* first, const char* last) {
  LeadingDigits lead;
  lead.digits[0] = first[0];
  std::copy(first + 2, first + 1 + kLeadingDigitCount, lead.digits.begin() + 1);
  const char* exponent = std::find(first, last, 'e') + 1;
  bool negative = *exponent == '-';
  std::from_chars(exponent + 1, last, lead.exponent);
  if (negative) lead.exponent = -lead.exponent;
  return lead;
}

// Digits after the first at which the scientific form of `magnitude` is exact:
// the value is an odd integer times 2^lowest_bit, so its expansion ends at the
// place 10^lowest_bit when that is negative, and at 10^0 otherwise.
int ExactPrecision(double magnitude) {
  int binary_exponent = 0;
  double fraction = std::frexp(magnitude, &binary_exponent);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int lowest_bit = binary_exponent - 53 + std::countr_zero(mantissa);
  // magnitude < 2^binary_exponent bounds its decimal exponent from above.
  int decimal_exponent_bound = static_cast<int>(std::floor(binary_exponent * 0.30103)) + 1;
  return std::max(kQuickPrecision, decimal_exponent_bound - std::min(lowest_bit, 0));
}

// The exact first 12 digits of a positive finite magnitude. A correctly rounded
// 17-digit form already holds them uncut unless its rounding carried into
// them, and such a carry leaves digits 13 to 17 all zero; only then is the
// longer exact form needed.
LeadingDigits ExactLeadingDigits(double magnitude) {
  std::array<char, kScientificBufferSize> buffer;
  char* first = buffer.data();
  auto quick = std::to_chars(first, first + buffer.size(), magnitude, std::chars_format::scientific,
                             kQuickPrecision);
  std::string_view beyond_kept(first + 1 + kLeadingDigitCount,
                               kQuickPrecision + 1 - kLeadingDigitCount);
  if (beyond_kept.find_first_not_of('0') != std::string_view::npos) {
    return ReadScientific(first, quick.ptr);
  }
  auto exact = std::to_chars(first, first + buffer.size(), magnitude, std::chars_format::scientific,
                             ExactPrecision(magnitude));
  return ReadScientific(first, exact.ptr);
}

// Keeps k = decimals + exponent + 1 digits (at most 11) and rounds half away
// from zero on digit k + 1; a carry past the first digit, or rounding up with
// no digit kept, gives a single 1 one place higher.
UsedDigits RoundToUsedDigits(const LeadingDigits& lead, int decimals) {
  UsedDigits used;
  used.exponent = lead.exponent;
  int kept = std::min(decimals + lead.exponent + 1, kMaxUsedDigits);
  if (kept < 0) return used;
  std::copy(lead.digits.begin(), lead.digits.begin() + kept, used.digits.begin());
  used.count = kept;
  if (lead.digits[kept] < '5') return used;
  int index = kept - 1;
  while (index >= 0 && used.digits[index] == '9') used.digits[index--] = '0';
  if (index >= 0) {
    ++used.digits[index];
    return used;
  }
  used.digits[0] = '1';
  used.count = 1;
  ++used.exponent;
  return used;
}

// Writes sign, whole part and fraction right-aligned in a text of at least
// `width` characters, blanks in front.
std::string BuildFixedText(bool negative, const UsedDigits& used, int decimals, int width) {
  auto digit_at = [&used](int index) {
    return index >= 0 && index < used.count ? used.digits[index] : '0';
  };
  int whole_length = used.exponent < 0 ? 1 : used.exponent + 1;
  int length = (negative ? 1 : 0) + whole_length + (decimals > 0 ? decimals + 1 : 0);
  std::string text(static_cast<std::size_t>(std::max(length, width)), ' ');
  std::size_t out = text.size() - static_cast<std::size_t>(length);
  if (negative) text[out++] = '-';
  if (used.exponent < 0) text[out++] = '0';
  for (int index = 0; index <= used.exponent; ++index) text[out++] = digit_at(index);
  if (decimals > 0) text[out++] = '.';
  for (int place = 1; place <= decimals; ++place) text[out++] = digit_at(used.exponent + place);
  return text;
}

std::string PadToWidth(std::string_view text, int width) {
  std::string padded(static_cast<std::size_t>(std::max(width, 0)), ' ');
  if (padded.size() <= text.size()) return std::string(text);
  padded.replace(padded.size() - text.size(), text.size(), text);
  return padded;
}

}  // namespace

std::string FormatFixed(double value, int width, int decimals) {
  if (std::isnan(value)) return PadToWidth("NaN", width);
  if (std::isinf(value)) return PadToWidth(value < 0 ? "-Inf" : "Inf", width);
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  LeadingDigits lead;  // zero is twelve zeros with exponent 0
  lead.digits.fill('0');
  if (value != 0) lead = ExactLeadingDigits(std::fabs(value));
  return BuildFixedText(value < 0, RoundToUsedDigits(lead, decimals), decimals, width);
}

}  // namespace solvarra::text
