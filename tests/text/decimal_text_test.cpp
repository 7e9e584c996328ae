#include "text/decimal_text.h"

#include <gtest/gtest.h>

namespace solvarra::text {
namespace {

// "-" for a negative sign, then whole "." fraction; "none" for a text that
// is no number.
std::string Rounded(std::string_view text, int decimals) {
  std::optional<RoundedDecimal> value = RoundDecimal(text, decimals);
  if (!value) return "none";
  return std::string(value->negative ? "-" : "") + (value->whole.empty() ? "0" : value->whole) +
         "." + value->fraction;
}

TEST(DecimalTextTest, RoundsHalfAwayFromZeroOnTheDigitsAsWritten) {
  struct Case {
    const char* text;
    int decimals;
    const char* rounded;
  };
  const Case cases[] = {
      {"97.43215", 4, "97.4322"},  // halfway in decimal, below it in binary
      {"97.43214999", 4, "97.4321"},
      {"-97.43215", 4, "-97.4322"},  // away from zero
      {"0.00004829", 8, "0.00004829"},
      {".0007522", 7, "0.0007522"},
      {"0.0007522", 7, "0.0007522"},
      {"6.43E-6", 7, "0.0000064"},
      {"6.45E-6", 7, "0.0000065"},
      {".4829E-4", 8, "0.00004829"},
      {"-.4829E-4", 8, "-0.00004829"},
      {"15.49203550", 8, "15.49203550"},
      {"15.492035505", 8, "15.49203551"},
      {"5.16E1", 4, "51.6000"},
      {"5.16e+1", 4, "51.6000"},
      {"516E-1", 4, "51.6000"},
      {"99.999999995", 8, "100.00000000"},  // the carry runs into a new digit
      {"0.99999995", 7, "1.0000000"},
      // Every digit is dropped, and the first of them still rounds.
      {"5e-09", 8, "0.00000001"},
      {"-5e-09", 8, "-0.00000001"},
      {"4.9e-09", 8, "0.00000000"},
      {"5e-10", 8, "0.00000000"},
      {"5.", 0, "5."},
      {"+7", 2, "7.00"},
      {"  51.6310\t", 4, "51.6310"},
      {"0", 4, "0.0000"},
      {"-0", 4, "-0.0000"},
      {"1E-400", 4, "0.0000"},
      {"56636", 0, "56636."},
      {"56636.5", 0, "56637."},
      {"1E401", 0, "none"},
      {"", 4, "none"},
      {".", 4, "none"},
      {"-", 4, "none"},
      {"1.2.3", 4, "none"},
      {"1e", 4, "none"},
      {"12a", 4, "none"},
      {"1 2", 4, "none"},
      {"0x10", 4, "none"},
      {"NaN", 4, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Rounded(c.text, c.decimals), c.rounded);
  }
}

}  // namespace
}  // namespace solvarra::text
