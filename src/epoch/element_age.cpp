#include "epoch/element_age.h"

#include <algorithm>
#include <cmath>

#include "epoch/epoch_rebase.h"

namespace solvarra::epoch {

namespace {

constexpr double kFirstYear = 1;
constexpr double kLastYear = 9999;

// Days from 1970-01-01 to 1 January of `year` (1 or later), in the
// Gregorian calendar: 365 for each year before it and its leap days.
long long DaysToNewYear(long long year) {
  constexpr long long kDaysTo1970 = 719162;  // from 0001-01-01
  long long before = year - 1;
  return before * 365 + before / 4 - before / 100 + before / 400 - kDaysTo1970;
}

struct StaleSlot {
  std::string_view name;
  long long days;
};

// The stale slots, the oldest first; slots of one age keep their order.
std::vector<StaleSlot> StaleSlots(const std::vector<SlotEpoch>& slots, double now) {
  std::vector<StaleSlot> stale;
  for (const SlotEpoch& slot : slots) {
    double age = std::floor(now - slot.moment);
    if (age > kFreshDays) stale.push_back({slot.name, static_cast<long long>(age)});
  }
  std::stable_sort(stale.begin(), stale.end(),
                   [](const StaleSlot& a, const StaleSlot& b) { return a.days > b.days; });
  return stale;
}

// "AO-7 (62 days), UO-11 (40 days) and 3 more".
std::string StaleNames(const std::vector<StaleSlot>& stale) {
  std::string names;
  std::size_t listed = std::min(stale.size(), kNamesListed);
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) names += ", ";
    names += std::string(stale[i].name) + " (" + std::to_string(stale[i].days) + " days)";
  }
  if (stale.size() > listed) names += " and " + std::to_string(stale.size() - listed) + " more";
  return names;
}

}  // namespace

std::optional<double> MomentOf(double year, double day_of_year) {
  if (!(year >= kFirstYear && year <= kLastYear) || !std::isfinite(day_of_year))
    return std::nullopt;
  return static_cast<double>(DaysToNewYear(static_cast<long long>(year))) + day_of_year - 1;
}

std::optional<double> MomentOfSetEpoch(double epoch) {
  double year = std::trunc(epoch / 1000);
  return MomentOf(FullYear(year), epoch - year * 1000);
}

std::optional<double> MomentOfDayCount(double qth_year, double day_count) {
  return MomentOf(std::floor(FullYear(qth_year)), day_count);
}

std::optional<std::string> ElementAgeWarning(std::vector<SlotEpoch> slots, int satellites,
                                             double now) {
  std::vector<StaleSlot> stale = StaleSlots(slots, now);
  if (stale.empty()) return std::nullopt;
  std::string count = std::to_string(stale.size()) + " of " + std::to_string(satellites);
  std::string have = stale.size() == 1 ? " satellites has" : " satellites have";
  return count + have + " elements more than " + std::to_string(kFreshDays) +
         " days old: " + StaleNames(stale);
}

}  // namespace solvarra::epoch
