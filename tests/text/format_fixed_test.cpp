#include "text/format_fixed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "text/parse_real.h"

namespace solvarra::text {
namespace {

struct FormatCase {
  double value;
  int width;
  int decimals;
  std::string text;
};

TEST(FormatFixedTest, WritesTheCutDigitsRoundedToTheDecimals) {
  const double below_half = std::nextafter(1.00000000005, 0.0);  // 1.0000000000499997...
  const FormatCase cases[] = {
      {289.94718838, 12, 6, "  289.947188"},
      {93, 3, 0, " 93"},
      {512.5, 3, 0, "513"},
      {0, 12, 6, "    0.000000"},
      {-0.5, 12, 6, "   -0.500000"},
      {0.125, 0, 2, "0.13"},
      {9.9999999, 0, 6, "10.000000"},
      {-0.0000001, 0, 6, "-0.000000"},
      // Halves go away from zero; the exact binary value decides what a half is.
      {2.5, 0, 0, "3"},
      {-2.5, 0, 0, "-3"},
      {0.5, 0, 0, "1"},
      {0.4, 0, 0, "0"},
      {-0.4, 0, 0, "-0"},
      {0.05, 0, 1, "0.1"},
      {0.0000009, 0, 6, "0.000001"},
      {0.0000005, 0, 6, "0.000000"},  // its binary value lies just below the half
      {1.005, 0, 2, "1.00"},
      {2.675, 0, 2, "2.67"},
      {-0.0, 0, 2, "0.00"},
      {0, 0, 0, "0"},
      // Rounding happens once, on the twelfth digit, not on an earlier rounding.
      {below_half, 0, 10, "1.0000000000"},
      {1.00000000005, 0, 10, "1.0000000001"},
      // Exact values d.dddddddddd4999999999... whose 17-digit rounding ends 50000.
      {1.87755510095, 0, 10, "1.8775551009"},
      {3.18437500185e150, 0, 0, "31843750018" + std::string(140, '0')},
      // At most 11 significant digits.
      {123456.789012, 12, 6, "123456.789010"},
      {123456789012345.0, 0, 0, "123456789010000"},
      {99999999999.5, 0, 0, "100000000000"},
      {1.0 / 3, 0, 11, "0.33333333333"},
      {2.0 / 3, 0, 11, "0.66666666667"},
      {0.1, 0, 15, "0.10000000000"},
      {0, 0, 12, "0.00000000000"},
      {1.5, 0, -1, "2"},
      // The width pads in front and never cuts.
      {12345.678, 3, 2, "12345.68"},
      {1.5, 8, 1, "     1.5"},
      {-1.5, 4, 1, "-1.5"},
      // Extremes of the double range.
      {1e300, 0, 2, "1" + std::string(300, '0') + ".00"},
      {std::numeric_limits<double>::max(), 0, 1, "17976931349" + std::string(298, '0') + ".0"},
      {std::numeric_limits<double>::denorm_min(), 0, 11, "0.00000000000"},
      {-std::numeric_limits<double>::denorm_min(), 4, 3, "-0.000"},
      // Not produced by ParseReal, but still a sane text.
      {std::numeric_limits<double>::quiet_NaN(), 5, 6, "  NaN"},
      {std::numeric_limits<double>::infinity(), 0, 6, "Inf"},
      {-std::numeric_limits<double>::infinity(), 6, 0, "  -Inf"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.text)
        << "value " << c.value << " width " << c.width << " decimals " << c.decimals;
  }
}

// The expected text worked out on integers: the first 12 digits of the exact
// expansion (glibc prints exact digits) form an integer N standing for
// N * 10^(exponent - 11); it is rounded to the unit 10^place, where place is
// the lower of the last decimal and the eleventh significant digit.
std::string ExpectedFixedText(double value, int width, int decimals) {
  decimals = std::min(decimals, 11);
  std::int64_t cut = 0;
  int exponent = 0;
  if (value != 0) {
    char exact[1100];
    std::snprintf(exact, sizeof exact, "%.780e", std::fabs(value));
    std::string digits = exact[0] + std::string(exact + 2, 11);
    cut = std::stoll(digits);
    exponent = std::atoi(std::strchr(exact, 'e') + 1);
  }
  int place = std::max(-decimals, exponent - 10);
  int shift = place - (exponent - 11);  // at least 1
  std::int64_t kept = 0;
  int next_digit = 0;
  if (shift <= 12) {
    std::int64_t unit = 1;
    for (int i = 1; i < shift; ++i) unit *= 10;
    next_digit = static_cast<int>(cut / unit % 10);
    kept = cut / unit / 10;
  }
  if (next_digit >= 5) ++kept;

  // kept * 10^place, written out: place >= -decimals.
  std::string digits = std::to_string(kept);
  if (place > 0 && kept != 0) digits += std::string(place, '0');
  int fraction_digits = place < 0 ? -place : 0;
  if (static_cast<int>(digits.size()) <= fraction_digits) {
    digits.insert(0, fraction_digits + 1 - digits.size(), '0');
  }
  std::string text = value < 0 ? "-" : "";
  text += digits.substr(0, digits.size() - fraction_digits);
  if (decimals > 0) {
    text += "." + digits.substr(digits.size() - fraction_digits);
    text += std::string(decimals - fraction_digits, '0');
  }
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Doubles of every kind: any bit pattern, moderate magnitudes, short binary
// fractions (whose expansions end early) and exact halves.
double RandomDouble(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0: {
      double value;
      do {
        value = std::bit_cast<double>(random());
      } while (!std::isfinite(value));
      return value;
    }
    case 1: {
      double mantissa = std::uniform_real_distribution<double>(-10, 10)(random);
      return mantissa * std::pow(10.0, static_cast<int>(random() % 31) - 15);
    }
    case 2: {
      auto numerator = static_cast<std::int64_t>(random() % 2000000001) - 1000000000;
      return std::ldexp(static_cast<double>(numerator), -static_cast<int>(random() % 40));
    }
    default: {
      auto whole = static_cast<double>(random() % 100000000000000);
      return (whole + 0.5) * std::pow(10.0, -static_cast<int>(random() % 16));
    }
  }
}

TEST(FormatFixedTest, RandomDoublesMatchAnExactIntegerComputation) {
  std::mt19937_64 random(1977);
  for (int i = 0; i < 100000; ++i) {
    double value = RandomDouble(random);
    int width = static_cast<int>(random() % 20);
    int decimals = static_cast<int>(random() % 14);
    ASSERT_EQ(FormatFixed(value, width, decimals), ExpectedFixedText(value, width, decimals))
        << "value " << std::hexfloat << value << " width " << width << " decimals " << decimals;
  }
}

// True when the text is blanks, an optional "-", a whole part without
// superfluous leading zeros, and "." with exactly `decimals` digits (none
// when decimals is 0).
bool HasFixedShape(const std::string& text, int decimals) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  if (text[start] == '-') ++start;
  std::size_t point = decimals > 0 ? text.size() - decimals - 1 : text.size();
  if (point <= start || point > text.size()) return false;
  std::string whole = text.substr(start, point - start);
  if (whole.find_first_not_of("0123456789") != std::string::npos) return false;
  if (whole.size() > 1 && whole[0] == '0') return false;
  if (decimals == 0) return true;
  return text[point] == '.' && text.find_first_not_of("0123456789", point + 1) == std::string::npos;
}

TEST(FormatFixedTest, ParsedValuesAlwaysFillTheWidthWithTheDecimalsAsked) {
  std::mt19937_64 random(31337);
  for (int i = 0; i < 20000; ++i) {
    std::string text = std::to_string(random() % 1000000000);
    if (random() % 2) text += "." + std::to_string(random() % 100000000);
    if (random() % 2) text += "e" + std::to_string(static_cast<int>(random() % 101) - 60);
    if (random() % 2) text.insert(0, "-");
    ParsedReal parsed = ParseReal(text);
    if (parsed.error_position != 0) continue;
    int width = static_cast<int>(random() % 16);
    int decimals = static_cast<int>(random() % 12);
    std::string fixed = FormatFixed(parsed.value, width, decimals);
    ASSERT_GE(static_cast<int>(fixed.size()), width) << text;
    ASSERT_TRUE(HasFixedShape(fixed, decimals)) << text << " -> \"" << fixed << "\"";
  }
}

}  // namespace
}  // namespace solvarra::text
