// Properties that every result of ParseReal and FormatFixed must have, for
// any input. Each check returns the empty text when the property holds, else
// what is wrong.
#pragma once

#include <string>
#include <string_view>

#include "text/parse_real.h"

namespace solvarra::fuzz {

// The error position lies within 0 .. length + 1 and a rejected text has the
// value 0. An accepted value is 0 or lies within the real range, and equals
// the correctly rounded double of the decimal number written; a blank in
// front of it changes nothing, a blank after it is refused just after the
// number, and a minus sign in front of an unsigned one negates it.
std::string CheckParsedReal(std::string_view text, const text::ParsedReal& parsed);

// FormatFixed(value, width, decimals) is blanks only in front of the text and
// only up to the width, at least `width` long, a "-" exactly for a negative
// value, a whole part without leading zeros, and exactly min(decimals, 11)
// digits after a point (no point for 0); and it stands for the value within
// half a unit of its last decimal plus the cut to 11 significant digits.
std::string CheckFixedText(double value, int width, int decimals);

}  // namespace solvarra::fuzz
