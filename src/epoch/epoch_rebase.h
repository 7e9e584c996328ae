// The QTH year and the epochs expressed as day counts from its start.
//
// Years are compared as the element sets write them, in two digits (93 for
// 1993, 0 for 2000); the QTH file's fifth line must use the same form.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "text/text_file.h"

namespace solvarra::epoch {

// The year on line 5 of the QTH file (leading blanks allowed, nothing after
// the number); nothing when that line is not a number. Closes the file.
std::optional<double> ReadQthYear(text::TextReader& qth_file);

// True when year / 4 has no fractional part; there is no century rule.
bool IsLeapYear(double year);

// An epoch as days from the start of the QTH year, or why it has none.
struct RebasedEpoch {
  double day_count = 0.0;
  bool before_qth_year = false;  // the epoch's year is earlier than the QTH year
  double epoch_year = 0.0;       // the epoch's two-digit year
};

// Turns `epoch` (two-digit year * 1000 + day of the year) into days from the
// start of the QTH year, adding one year's length at most.
RebasedEpoch RebaseEpoch(double qth_year, double epoch);

// The two lines that say an epoch's year is earlier than the QTH year.
std::array<std::string, 2> EpochBeforeQthYearMessage(double qth_year, double epoch_year);

// What to set after that message, for a report off the screen: "set line 5
// of qthc.dat to 26 or earlier".
std::string QthYearAdvice(double epoch_year, const std::string& qth_file_name);

// The year in four digits that a two-digit year stands for, as the element
// sets' own convention reads it: 57 to 99 are 1957 to 1999, 0 to 56 are
// 2000 to 2056. A year outside 0 to 99 is taken as written.
double FullYear(double year);

// The warning for a run whose latest rebased epoch lies in `epoch_year`
// (two digits): a day count adds one year's length at most, so an epoch two
// or more years after the QTH year, or one that the two digits put after it
// but that lies in an earlier century, gets a day count that is off by
// years. Nothing when the day counts are right.
std::optional<std::string> StaleQthYearWarning(double qth_year, double epoch_year,
                                               const std::string& qth_file_name);

}  // namespace solvarra::epoch
