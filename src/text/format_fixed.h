// Writing a real number in fixed-point form with at most 11 significant
// digits, as every real in the Keplerian file and in messages is written.
#pragma once

#include <string>

namespace solvarra::text {

// The fixed-point text of `value` with `decimals` digits after the point
// (above 11 counts as 11, below 0 as 0; no point at all for 0), padded with
// blanks in front to at least `width` characters and never cut to fit it.
// The digits are the first 12 significant digits of the exact binary value,
// cut, then rounded half away from zero to at most 11 significant digits and
// to `decimals` places. A negative value keeps its "-" even when every digit
// shown is zero; negative zero prints as zero. NaN and infinities print as
// "NaN", "Inf" and "-Inf", padded the same way.
std::string FormatFixed(double value, int width, int decimals);

}  // namespace solvarra::text
