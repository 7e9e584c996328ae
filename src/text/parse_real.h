// Reading a real number from text in the one fixed form the element sets and
// the QTH file use:
//   [blanks] [+|-] digits [. digits] [(E|e) [+|-] (digits | $ hexdigits)]
// Only the space character counts as a blank, and nothing may follow the
// number, not even a blank.
#pragma once

#include <string_view>

namespace solvarra::text {

// The result of ParseReal: the value, and 0 for success or else the 1-based
// position at which the text was rejected (the value is then 0).
struct ParsedReal {
  double value = 0.0;
  int error_position = 0;
};

// Reads `text` as a real number. The value is the correctly rounded double of
// the decimal number written; a non-zero value below 2^-128 in magnitude reads
// as 0. A text that breaks the form fails at its first character that does not
// fit, or at length + 1 when it ends while a piece is still required. A number
// whose exponent lies outside -63..63, whose exponent minus fraction digits
// lies outside -74..38, or whose magnitude exceeds the largest real
// (2 - 2^-39) * 2^126 fails at the position just after its last character.
ParsedReal ParseReal(std::string_view text);

}  // namespace solvarra::text
