// An epoch given as an ISO 8601 UTC date and time, as the OMM encodings
// write it ("2026-05-13T10:11:17.528352"), in the two-line form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace solvarra::readers {

// The epoch as YYDDD.DDDDDDDD: the year's last two digits, the day of the
// year (1 January is day 1) and the day's fraction rounded to 8 decimals,
// half away from zero, exactly. A time that rounds up to the next day adds
// it to the day count. The time may end in "Z" and may stand after a blank
// instead of the "T". Nothing for a text that is no such date and time, and
// for a year (after that rounding) outside 1957 to 2056, which two digits
// cannot tell apart from one a century away.
std::optional<std::string> TwoLineEpochOfIso(std::string_view text);

}  // namespace solvarra::readers
