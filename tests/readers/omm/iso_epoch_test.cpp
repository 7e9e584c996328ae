#include "readers/omm/iso_epoch.h"

#include <gtest/gtest.h>

namespace solvarra::readers {
namespace {

TEST(IsoEpochTest, TheDayOfTheYearWithItsFractionRoundedToEightDecimals) {
  const std::pair<const char*, const char*> cases[] = {
      {"2026-05-13T10:11:17.528352", "26133.42450843"},
      {"2020-10-26T21:23:08.517120", "20300.89107080"},
      {"2020-01-01T00:00:00", "20001.00000000"},
      {"2020-01-01T00:00:00.000000Z", "20001.00000000"},
      {"2020-01-01 12:00:00", "20001.50000000"},
      {"2020-12-31T12:00:00", "20366.50000000"},  // a leap year
      {"2021-12-31T12:00:00", "21365.50000000"},
      {"2000-03-01T00:00:00", "00061.00000000"},  // 2000 is a leap year
      {"1999-02-28T00:00:00", "99059.00000000"},
      // 0.000432 s is half of the last decimal: exactly halfway goes up.
      {"2020-01-01T00:00:00.000432", "20001.00000001"},
      {"2020-01-01T00:00:00.000431999", "20001.00000000"},
      {"2020-01-01T00:00:00.0004320001", "20001.00000001"},
      // The last instant of a day rounds into the next.
      {"2020-01-01T23:59:59.9999", "20002.00000000"},
      // and the last of a year into the next year's first.
      {"2020-12-31T23:59:59.9999", "21001.00000000"},
      // A leap year's day 365 rolls into day 366, not into the next year.
      {"2024-12-30T23:59:59.9999", "24366.00000000"},
      {"2021-12-31T23:59:59.9999", "22001.00000000"},
      {"1999-12-31T23:59:59.9999", "00001.00000000"},
      // The years that two digits hold, and the last instant before them.
      {"1957-01-01T00:00:00", "57001.00000000"},
      {"1956-12-31T23:59:59.9999", "57001.00000000"},
      {"2056-12-31T12:00:00", "56366.50000000"},
  };
  for (const auto& [iso, epoch] : cases) {
    SCOPED_TRACE(iso);
    EXPECT_EQ(TwoLineEpochOfIso(iso), std::optional<std::string>(epoch));
  }
}

TEST(IsoEpochTest, ATextThatIsNoDateAndTimeGivesNothing) {
  for (const char* text :
       {"", "2026-05-13", "2026-05-13T10:11", "26133.42450843", "2026-13-01T00:00:00",
        "2026-02-29T00:00:00", "2026-04-31T00:00:00", "2026-00-10T00:00:00", "2026-05-13T24:00:00",
        "2026-05-13T10:60:00", "2026-05-13T10:11:60", "2026-05-13T10:11:17.",
        "2026-05-13T10:11:17.5x", "2026-05-13T10:11:17+01:00", "2026/05/13T10:11:17",
        "20260513T101117",
        // Years that two digits would write as one a century away.
        "1956-12-31T12:00:00", "2057-01-01T00:00:00", "0001-01-01T00:00:00", "9999-12-31T00:00:00",
        "2056-12-31T23:59:59.9999", "2100-03-01T00:00:00"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(TwoLineEpochOfIso(text), std::nullopt);
  }
}

}  // namespace
}  // namespace solvarra::readers
