/*
 * Checks ParseReal, which turns a text into a double and an error position, first against
 * hand-written tables and then against random texts. The tables go through ExpectParses and pin
 * the accepted forms, the exponent and scale limits, the magnitude limits and the rounding.
 * MakeRandomNumberText writes one number twice, as ParseReal reads it and as strtod does, and
 * ExpectedParse works out the answer from the second text and the recorded exponent and fraction
 * length. The last two tests spoil or cut such texts and check that a failure is reported at that
 * place with the value 0.
 */
#include "text/parse_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace solvarra::text {
namespace {

using namespace std::string_literals;  // for texts with embedded NUL bytes

// Only 40 significant bits, so a double holds it exactly and comparisons against it lose nothing.
constexpr double kLargestReal = 170141183460314489226776631181521715200.0;  // 2^127 - 2^87
const double kSmallestMagnitude = std::ldexp(1.0, -128);

// An error_position of 0 means the text is accepted. Otherwise it is the 1-based place of the
// first character that does not fit, or the length plus one when the text ends too early or breaks
// a limit; value is then 0.
struct ParseCase {
  std::string text;
  int error_position;
  double value;
};

// Values are compared with plain equality, as the result must be the exact double. Negative zero
// equals zero, so the sign of a zero result is not checked.
void ExpectParses(const ParseCase& c) {
  ParsedReal parsed = ParseReal(c.text);
  EXPECT_EQ(parsed.error_position, c.error_position) << "text \"" << c.text << "\"";
  EXPECT_EQ(parsed.value, c.value) << "text \"" << c.text << "\"";
}

TEST(ParseRealTest, AcceptedFormsAndTheirErrorPositions) {
  const ParseCase cases[] = {
      {"", 1, 0},
      {"   ", 4, 0},
      {".5", 1, 0},
      {"5.", 3, 0},
      {"-", 2, 0},
      {"93 ", 3, 0},
      {"1.5x", 4, 0},
      {"1e", 3, 0},
      {"1e99", 5, 0},
      {"\t5", 1, 0},
      {"  -12.5E-3", 0, -0.0125},
      {"+7", 0, 7},
      {"1e5", 0, 1e5},
      {"289.94718838", 0, 289.94718838},
      // Signs, blanks and what may follow.
      {" 5", 0, 5},
      {"+", 2, 0},
      {"+-5", 2, 0},
      {"--5", 2, 0},
      {"- 5", 2, 0},
      {"5\t", 2, 0},
      {"5\r", 2, 0},
      {"5\0"s, 2, 0},
      {"1,5", 2, 0},
      {"1.2.3", 4, 0},
      {"1.e5", 3, 0},
      {"0x10", 2, 0},
      {"-0", 0, 0},
      {"000093", 0, 93},
      // Exponents: sign, leading zeros, "$" hexadecimal digits.
      {"1e+", 4, 0},
      {"1e-x", 4, 0},
      {"1E+2", 0, 100},
      {"1e0000000000000000000000005", 0, 1e5},
      {"1e5.0", 4, 0},
      {"1e5e5", 4, 0},
      {"1e$", 4, 0},
      {"1e$G", 4, 0},
      {"1e-$", 5, 0},
      {"1$5", 2, 0},
      {"1e$A", 0, 1e10},
      {"1E-$1f", 0, 1e-31},
      {"2e+$0000000000000000000000001F", 0, 2e31},
      {"1e$1fg", 6, 0},
      {"1e5 ", 4, 0},
  };
  for (const ParseCase& c : cases) ExpectParses(c);
}

// The scale is the exponent less the number of fraction digits, and both have limits: -63 to 63
// for the exponent, -74 to 38 for the scale. So "0.1e39" passes with scale 38 while "1e39" fails,
// and its four characters put the error at 5.
TEST(ParseRealTest, ExponentAndScaleLimitsRejectJustAfterTheNumber) {
  const std::string zeros74(74, '0');
  const ParseCase cases[] = {
      {"1e-63", 0, 0},  // accepted, then too small
      {"1e-64", 6, 0},
      {"0e64", 5, 0},
      {"0e63", 5, 0},  // scale 63 is above 38 even for zero
      {"1e$3F", 6, 0},
      {"1e$40", 6, 0},
      {"1e-$40", 7, 0},
      {"1e38", 0, 1e38},
      {"1e39", 5, 0},
      {"0.1e39", 0, 1e38},
      {"1.00000000000e-63", 0, 0},    // scale -74
      {"1.000000000000e-63", 19, 0},  // scale -75
      {"0." + zeros74, 0, 0},
      {"0." + zeros74 + "0", 78, 0},
      {"1." + zeros74 + "0", 78, 0},  // exponent 0, 75 fraction digits
      {"1e99999999999999999999", 23, 0},
      {"1e-99999999999999999999", 24, 0},
      {"1e$FFFFFFFFFFFFFFFFFFFFFFFF", 28, 0},
      {" -1e99 ", 7, 0},  // the blank is the first character that does not fit
  };
  for (const ParseCase& c : cases) ExpectParses(c);
}

TEST(ParseRealTest, MagnitudeLimitsAreExact) {
  const std::string largest = "170141183460314489226776631181521715200";
  // 2^-128 = 2.93873587705571876992184134305561419454666...e-39; 74 places
  // hold 36 of its digits.
  const std::string below_smallest =
      "0." + std::string(38, '0') + "293873587705571876992184134305561419";
  // One unit higher in the 74th place than below_smallest. Both texts round to the double 2^-128,
  // yet the lower one must give 0, so the limit has to be decided on the decimal digits before
  // rounding.
  const std::string above_smallest =
      "0." + std::string(38, '0') + "293873587705571876992184134305561420";
  const ParseCase cases[] = {
      {largest, 0, kLargestReal},
      {"-" + largest, 0, -kLargestReal},
      {"1.70141183460314489226776631181521715200e38", 0, kLargestReal},
      {"170141183460314489226776631181521715201", 40, 0},
      // Above the largest real by less than half a unit of the double.
      {largest + ".00000000000000000001", 61, 0},
      {"1.7014118346031448922677663118152171520000001e38", 49, 0},
      {"1.8e38", 7, 0},
      {"-1.8e38", 8, 0},
      {"1000000000000000000000000000000000000000000000", 47, 0},
      {below_smallest, 0, 0},
      {"-" + below_smallest, 0, 0},
      {above_smallest, 0, kSmallestMagnitude},
      {"1e-39", 0, 0},
      {"2.9e-39", 0, 0},
      {"3e-39", 0, 3e-39},
      {"-3e-39", 0, -3e-39},
  };
  for (const ParseCase& c : cases) ExpectParses(c);
}

TEST(ParseRealTest, ValueIsTheCorrectlyRoundedDouble) {
  // The next double after 1 is 1 + 2^-52, so the halfway text below is 1 + 2^-53 written out in
  // full.
  const double one_up = std::nextafter(1.0, 2.0);
  const ParseCase cases[] = {
      {"0.1", 0, 0.1},
      {"9007199254740993", 0, 9007199254740992.0},  // tie goes to even
      // Exactly halfway between 1 and the next double, and just above.
      {"1.00000000000000011102230246251565404236316680908203125", 0, 1.0},
      {"1.00000000000000011102230246251565404236316680908203126", 0, one_up},
      {"123456789012345678901234567890", 0, 123456789012345678901234567890.0},
      {"000000000000000000000000000000000000000000000001.5", 0, 1.5},
      {"2.675", 0, 2.675},
      {"24001.12345678", 0, 24001.12345678},
  };
  for (const ParseCase& c : cases) ExpectParses(c);
}

// A random text of the accepted form, together with what it means.
struct RandomNumberText {
  std::string text;
  std::string c_text;  // the same number as strtod reads it
  // Stays 0 when the text has no exponent part, which is what the scale computation needs.
  std::int64_t exponent = 0;
  std::int64_t fraction_digits = 0;
};

std::string RandomDigits(std::mt19937_64& random, int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

// Writes the exponent without its sign, which the caller puts in front; magnitude must not be
// negative. About one in four comes out in the "$" hexadecimal form.
std::string ExponentText(std::mt19937_64& random, std::int64_t magnitude) {
  if (random() % 4 == 0) {
    static constexpr char kHex[] = "0123456789abcdefABCDEF";
    std::string hex;
    // Digits come out lowest first and go in at the front: 31 gives "f", then "1f". The loop runs
    // at least once so that 0 becomes "0" and not a bare "$".
    do {
      int digit = static_cast<int>(magnitude % 16);
      // Letters sit in kHex twice, six places apart, so 11 picks "b" at index 11 or "B" at index
      // 17.
      hex.insert(hex.begin(), digit < 10 ? kHex[digit] : kHex[digit + (random() % 2) * 6]);
      magnitude /= 16;
    } while (magnitude > 0);
    return "$" + std::string(random() % 3, '0') + hex;
  }
  return std::string(random() % 3, '0') + std::to_string(magnitude);
}

RandomNumberText MakeRandomNumberText(std::mt19937_64& random) {
  RandomNumberText number;
  std::string sign = std::string("+- ").substr(random() % 3, 1);
  if (sign == " ") sign.clear();
  std::string digits = RandomDigits(random, 1 + static_cast<int>(random() % 22));
  if (random() % 4 == 0) digits = std::string(random() % 6, '0') + digits;
  // Leading blanks go into text only; they count towards error positions but do not change the
  // number.
  number.text = std::string(random() % 4, ' ') + sign + digits;
  number.c_text = sign + digits;
  if (random() % 3 != 0) {
    std::string fraction = RandomDigits(random, 1 + static_cast<int>(random() % 30));
    number.fraction_digits = static_cast<std::int64_t>(fraction.size());
    number.text += "." + fraction;
    number.c_text += "." + fraction;
  }
  if (random() % 3 != 0) {
    // From -80 to 80, past the limit of 63 on both sides, so that rejected exponents turn up as
    // well.
    number.exponent = static_cast<std::int64_t>(random() % 161) - 80;
    std::string exponent_sign = number.exponent < 0 ? "-" : (random() % 2 ? "+" : "");
    number.text += (random() % 2 ? "e" : "E") + exponent_sign +
                   ExponentText(random, std::abs(number.exponent));
    // Always decimal, since strtod does not know the "$" form.
    number.c_text += "e" + std::to_string(number.exponent);
  }
  return number;
}

// What ParseReal must give for a text of the accepted form, computed with
// strtod and plain comparisons.
ParsedReal ExpectedParse(const RandomNumberText& number) {
  // The text is well formed to its end, so a broken limit can only be reported just after its last
  // character.
  const ParsedReal rejected{0.0, static_cast<int>(number.text.size()) + 1};
  std::int64_t scale = number.exponent - number.fraction_digits;
  if (number.exponent < -63 || number.exponent > 63 || scale < -74 || scale > 38) return rejected;
  // With the limits checked first, the nonzero values left lie far inside the range of a double,
  // so strtod neither overflows nor underflows here.
  double value = std::strtod(number.c_text.c_str(), nullptr);
  if (std::fabs(value) > kLargestReal) return rejected;
  // Too small is not an error, unlike too large: the text is accepted and gives 0.
  if (std::fabs(value) < kSmallestMagnitude) return {0.0, 0};
  return {value, 0};
}

TEST(ParseRealTest, RandomTextsMatchStrtodAndTheLimits) {
  std::mt19937_64 random(20240517);
  int accepted = 0;
  for (int i = 0; i < 100000; ++i) {
    RandomNumberText number = MakeRandomNumberText(random);
    ParsedReal expected = ExpectedParse(number);
    ParsedReal parsed = ParseReal(number.text);
    ASSERT_EQ(parsed.error_position, expected.error_position) << "text \"" << number.text << "\"";
    ASSERT_EQ(parsed.value, expected.value) << "text \"" << number.text << "\"";
    // Zeros are left out of the count, as a result of 0 says little about the conversion.
    if (parsed.error_position == 0 && parsed.value != 0) ++accepted;
  }
  EXPECT_GT(accepted, 10000);  // the generator reaches well inside the limits too
}

TEST(ParseRealTest, RandomTextsWithAForeignCharacterFailThere) {
  // None of these fits at any place in a number; "g" comes just after the last hexadecimal digit.
  // As a plain array without a terminator, its sizeof is the number of choices, the NUL among
  // them.
  static constexpr char kForeign[] = {'x', '#', '\t', '\0', ',', '_', 'g', '\x80'};
  std::mt19937_64 random(77);
  for (int i = 0; i < 20000; ++i) {
    std::string text = MakeRandomNumberText(random).text;
    std::size_t index = random() % (text.size() + 1);
    char foreign = kForeign[random() % sizeof(kForeign)];
    // An index equal to the size has no character to replace, so there the foreign one is always
    // added at the end.
    if (random() % 2 && index < text.size()) {
      text[index] = foreign;
    } else {
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(index), foreign);
    }
    ParsedReal parsed = ParseReal(text);
    // What stands before the foreign character is the start of a valid text, so nothing earlier
    // may be blamed, not even an exponent already past its limit: "1e99x" fails at 5, the place of
    // the "x".
    ASSERT_EQ(parsed.error_position, static_cast<int>(index) + 1) << "text \"" << text << "\"";
    ASSERT_EQ(parsed.value, 0.0) << "text \"" << text << "\"";
  }
}

// A cut text is either a number itself or fails just past its end. Of "-1.5", the prefix "-" fails
// at 2, "-1" is accepted and "-1." fails at 4.
TEST(ParseRealTest, PrefixesOfValidTextsFailOnlyAtTheirEnd) {
  std::mt19937_64 random(4242);
  for (int i = 0; i < 5000; ++i) {
    std::string text = MakeRandomNumberText(random).text;
    for (std::size_t length = 0; length <= text.size(); ++length) {
      // The view ends inside a longer string with no NUL after it, so a parser that read past the
      // given length would see the remaining characters and give itself away.
      ParsedReal parsed = ParseReal(std::string_view(text).substr(0, length));
      if (parsed.error_position != 0) {
        ASSERT_EQ(parsed.error_position, static_cast<int>(length) + 1)
            << "prefix \"" << text.substr(0, length) << "\"";
        ASSERT_EQ(parsed.value, 0.0);
      }
    }
  }
}

}  // namespace
}  // namespace solvarra::text
