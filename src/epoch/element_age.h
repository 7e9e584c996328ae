// How old the elements of the new file's slots are, and the warning a run
// gives when some of them are older than a set is fresh.
//
// A moment is a number of days since 1970-01-01 00:00 UTC, with the day's
// fraction; a day of the year is 1.0 at 1 January 00:00, as element sets
// write it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvarra::epoch {

// Elements older than this many whole days are stale.
inline constexpr int kFreshDays = 14;
// The names a warning lists; the rest it counts.
inline constexpr std::size_t kNamesListed = 5;

// A slot of the new file: its name and the moment of its elements' epoch.
struct SlotEpoch {
  std::string name;
  double moment = 0.0;
};

// The moment of day `day_of_year` of `year` (four digits); nothing for a year
// no calendar of the program holds (outside 1 to 9999, or not a number).
std::optional<double> MomentOf(double year, double day_of_year);

// The moment of an element set's epoch (two-digit year * 1000 + day of the
// year), its year read as FullYear reads it.
std::optional<double> MomentOfSetEpoch(double epoch);

// The moment of a day count from the start of the QTH year, as the file's
// line 3 holds it.
std::optional<double> MomentOfDayCount(double qth_year, double day_count);

// The warning for a new file of `satellites` satellite records whose known
// epochs are `slots`, at moment `now`: "4 of 14 satellites have elements more
// than 14 days old: AO-7 (62 days), ..." with the oldest first, at most
// kNamesListed names, then "and N more". Nothing when none is stale.
std::optional<std::string> ElementAgeWarning(std::vector<SlotEpoch> slots, int satellites,
                                             double now);

}  // namespace solvarra::epoch
