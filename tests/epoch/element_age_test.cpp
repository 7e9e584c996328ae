/*
 * Checks how epochs become moments, fractional days counted from the start of 1970, and how ages
 * taken from them become one warning line. The first test fixes the calendar; the second builds
 * its slots from such a moment.
 */
#include "epoch/element_age.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvarra::epoch {
namespace {

TEST(ElementAgeTest, MomentsCountDaysFrom1970InTheGregorianCalendar) {
  EXPECT_EQ(MomentOf(1970, 1.0), 0.0);
  EXPECT_EQ(MomentOf(1970, 1.5), 0.5);
  EXPECT_EQ(MomentOf(2000, 1.0), 10957.0);  // 1972 to 1996 are leap years, 2000 is one too
  EXPECT_EQ(MomentOf(2001, 1.0), 10957.0 + 366);
  // 130 years of 365 days make 47450, and the 32 leap years from 1972 to 2096 add the rest.
  EXPECT_EQ(MomentOf(2100, 1.0), 47482.0);  // 2100 is no leap year
  EXPECT_EQ(MomentOf(2101, 1.0), 47482.0 + 365);
  EXPECT_EQ(MomentOf(1969, 1.0), -365.0);
  EXPECT_FALSE(MomentOf(0, 1.0));
  EXPECT_FALSE(MomentOf(1e12, 1.0));
  // A set's epoch takes its two-digit year as the sets mean it.
  EXPECT_EQ(MomentOfSetEpoch(26003.25), MomentOf(2026, 3.25));
  EXPECT_EQ(MomentOfSetEpoch(99365.0), MomentOf(1999, 365.0));
  // A day count from the QTH year: past day 365 it runs into the next year.
  EXPECT_EQ(MomentOfDayCount(20, 370.5), MomentOf(2021, 4.5));
  EXPECT_EQ(MomentOfDayCount(1993, 5.0), MomentOf(1993, 5.0));
}

TEST(ElementAgeTest, TheWarningListsTheOldestFirstAndCountsTheRest) {
  const double now = *MomentOf(2026, 100.5);
  // A negative age gives an epoch after now, which counts as fresh.
  auto at = [&](double days_old) { return now - days_old; };
  struct Case {
    const char* what;
    std::vector<SlotEpoch> slots;
    int satellites;
    const char* warning;  // nullptr: none
  };
  // Ages are cut to whole days, so 20.5 prints as 20. At most five satellites are named, and the
  // total comes from its own argument, not from the number of slots.
  const std::vector<Case> cases = {
      {"all fresh", {{"AO-7", at(1)}, {"UO-11", at(14.9)}, {"FO-29", at(-3)}}, 3, nullptr},
      {"none", {}, 0, nullptr},
      {"one",
       {{"AO-7", at(15)}, {"UO-11", at(2)}},
       2,
       "1 of 2 satellites has elements more than 14 days old: AO-7 (15 days)"},
      {"oldest first, ties in slot order",
       {{"A", at(20.5)}, {"B", at(62)}, {"C", at(3)}, {"D", at(20.1)}},
       14,
       "3 of 14 satellites have elements more than 14 days old: B (62 days), A (20 days), D (20 "
       "days)"},
      {"more than five",
       {{"S1", at(16)},
        {"S2", at(17)},
        {"S3", at(18)},
        {"S4", at(19)},
        {"S5", at(20)},
        {"S6", at(21)},
        {"S7", at(22)}},
       14,
       "7 of 14 satellites have elements more than 14 days old: S7 (22 days), S6 (21 days), S5 (20 "
       "days), S4 (19 days), S3 (18 days) and 2 more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> warning = ElementAgeWarning(c.slots, c.satellites, now);
    // No warning and a null expectation both read as "none", so one comparison covers both.
    EXPECT_EQ(warning.value_or("none"), c.warning ? c.warning : "none");
  }
}

}  // namespace
}  // namespace solvarra::epoch
