// Numbers written in decimal, rounded to a number of decimals exactly: on
// the digits as written, never through binary floating point, so that a
// value that stands exactly halfway (97.43215 to 4 decimals) goes away from
// zero as its text says (97.4322).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace solvarra::text {

// A number rounded to a fixed count of decimals.
struct RoundedDecimal {
  bool negative = false;  // the text's sign; "-0.0" is negative zero
  std::string whole;      // the digits before the point, without leading zeros ("" for 0)
  std::string fraction;   // exactly the asked count of digits
  bool IsZero() const { return whole.empty() && fraction.find_first_not_of('0') == npos; }
  static constexpr std::size_t npos = std::string::npos;
};

// Rounds the number `text` writes to `decimals` decimals, half away from
// zero. The text is an optional sign, digits with an optional point (".5",
// "5." and "0.5" alike) and an optional exponent ("6.43E-6", "5.16e1"), with
// blanks or tabs around it. Nothing when it is no such number, or its
// exponent lies beyond 400 either way (a value no field could hold).
std::optional<RoundedDecimal> RoundDecimal(std::string_view text, int decimals);

}  // namespace solvarra::text
