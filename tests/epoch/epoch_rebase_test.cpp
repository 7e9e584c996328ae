/*
 * Checks the QTH year on its way from the file to the day count: reading it from line five, its
 * leap years, the days from its start to a set's epoch, and the messages where the two years do
 * not fit. The first test drives a whole session in memory, since a bad year must end the run; the
 * others call the functions directly.
 */
#include "epoch/epoch_rebase.h"

#include <gtest/gtest.h>

#include "console/scripted_terminal.h"
#include "support/memory_session.h"
#include "support/screen_text.h"

namespace solvarra::epoch {
namespace {

using testing::RowTrimmed;

TEST(ReadQthYearTest, LineFiveMustBeANumberAndNothingElse) {
  struct Case {
    std::string qth_file;
    bool valid;
    double year;
  };
  // Blanks may lead the number but not follow it, and a file of four lines has no year at all.
  const Case cases[] = {
      {testing::QthFile("93"), true, 93},      {testing::QthFile("   93"), true, 93},
      {testing::QthFile("93.0"), true, 93},    {testing::QthFile("1993"), true, 1993},
      {testing::QthFile("93 "), false, 0},     {testing::QthFile("93a"), false, 0},
      {testing::QthFile("year 93"), false, 0}, {testing::CrLf({"a", "b", "c", "d"}), false, 0},
  };
  for (const Case& c : cases) {
    testing::MemorySession session;
    session.files().Put("qthc.dat", c.qth_file);
    session.files().Put("KEPC.NEW", "earlier");
    // The single key q quits a run that gets as far as the questions; a run stopped by the year
    // leaves it unread.
    end::RunEnd end = session.RunWithFiles("q");
    if (c.valid) {
      EXPECT_EQ(end.kind, end::EndKind::kQuit) << c.qth_file;
      EXPECT_EQ(session.state().qth_year, c.year);
      continue;
    }
    EXPECT_EQ(end.kind, end::EndKind::kDataFailure) << c.qth_file;
    EXPECT_EQ(end.ExitStatus(), 65);
    EXPECT_EQ(testing::AreaRow(session.screen(), console::kMessageLayout, 1),
              "Error converting QTH year");
    EXPECT_EQ(testing::AttributeAt(session.screen(), 10, 22),
              testing::Attr(console::kYellow, console::kBlue));
    EXPECT_EQ(session.files().Contents("KEPC.NEW"),
              "earlier");                          // nothing was written, nothing replaced
    EXPECT_EQ(session.terminal().KeysLeft(), 1u);  // the run ended before the questions
  }
}

// Century years count as leap here, unlike in the calendar of MomentOf, and 92.5 is no leap year.
TEST(IsLeapYearTest, EveryFourthYearWithoutACenturyRule) {
  EXPECT_TRUE(IsLeapYear(92));
  EXPECT_TRUE(IsLeapYear(0));
  EXPECT_TRUE(IsLeapYear(100));
  EXPECT_FALSE(IsLeapYear(93));
  EXPECT_FALSE(IsLeapYear(92.5));
}

TEST(RebaseEpochTest, CountsDaysFromTheStartOfTheQthYear) {
  struct Case {
    double qth_year;
    double epoch;
    double days;
  };
  // An epoch is its year times 1000 plus the day. A later year adds the QTH year's own length,
  // once: 93001.0 from 92 gives 1 + 366 = 367, and 94001.0 from 93 gives 1 + 365 = 366. Years
  // compare as plain numbers, so 99 is later than 0.
  const Case cases[] = {
      {93, 93123.45678901, 123.45678901},
      {93, 93123.5, 123.5},
      {93, 94001.0, 366.0},
      {92, 93001.0, 367.0},
      {93, 94005.25, 370.25},
      {92, 93005.25, 371.25},
      {93, 95001.0, 366.0},  // one year's length only
      {93, 93000.0, 0.0},
      {0, 1010.0, 376.0},
      {0, 99300.0, 666.0},
      {92.5, 93001.0, 366.0},
  };
  for (const Case& c : cases) {
    RebasedEpoch rebased = RebaseEpoch(c.qth_year, c.epoch);
    EXPECT_FALSE(rebased.before_qth_year);
    // Taking the year off a double leaves a small rounding error, hence the tolerance.
    EXPECT_NEAR(rebased.day_count, c.days, 1e-9) << c.qth_year << " " << c.epoch;
  }
}

TEST(RebaseEpochTest, AnEpochBeforeTheQthYearFailsWithTheTwoLineMessage) {
  struct Case {
    double qth_year;
    double epoch;
    std::string first, second;
  };
  // Years are rounded and set in at least three columns, so 92.5 prints as 93. They compare as
  // written: 1993 is later than 93.
  const Case cases[] = {
      {93, 92365.5,
       "ERROR - QTH year date is  93 and is later than epoch year in keplerian data of  92",
       "You must go get a set of Keplerian elements that are no earlier than  93"},
      {99, 1.5,
       "ERROR - QTH year date is  99 and is later than epoch year in keplerian data of   0",
       "You must go get a set of Keplerian elements that are no earlier than  99"},
      {1993, 93001.0,
       "ERROR - QTH year date is 1993 and is later than epoch year in keplerian data of  93",
       "You must go get a set of Keplerian elements that are no earlier than 1993"},
      {92.5, 92001.0,
       "ERROR - QTH year date is  93 and is later than epoch year in keplerian data of  92",
       "You must go get a set of Keplerian elements that are no earlier than  93"},
  };
  for (const Case& c : cases) {
    RebasedEpoch rebased = RebaseEpoch(c.qth_year, c.epoch);
    ASSERT_TRUE(rebased.before_qth_year) << c.epoch;
    console::ScriptedTerminal terminal;
    console::Console console(terminal);
    for (const std::string& line : EpochBeforeQthYearMessage(c.qth_year, rebased.epoch_year)) {
      console.WriteLine(line);
    }
    // The first line wraps past column 80 on the full screen.
    std::string first = testing::RowText(console.screen(), 1) + RowTrimmed(console.screen(), 2);
    // The first case is 82 characters long: its last two fall on row 2, and column 80 holds a
    // blank, so row 1 must be read untrimmed.
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(RowTrimmed(console.screen(), 3), c.second);
  }
}

// Two-digit years stand for 1957 to 2056, so the warning measures the gap in
// the years the sets mean, across the century as within it.
TEST(StaleQthYearWarningTest, WarnsWhereTheDayCountIsYearsOff) {
  struct Case {
    double qth_year;
    double epoch_year;
    const char* warning;  // nullptr: none
  };
  // A gap of one year gives no warning, as RebaseEpoch adds just that year. 57 is greater than 56
  // as a number, so a year is added there too, yet the sets mean 1957 against 2056.
  const std::vector<Case> cases = {
      {20, 20, nullptr},
      {20, 21, nullptr},
      {20, 22,
       "element sets of 2022 are 2 years past the QTH year 2020 of qthc.dat; their day counts "
       "add one year only"},
      {93, 99,
       "element sets of 1999 are 6 years past the QTH year 1993 of qthc.dat; their day counts "
       "add one year only"},
      {99, 99, nullptr},
      {56, 57,
       "element sets of 1957 are 99 years before the QTH year 2056 of qthc.dat; their day "
       "counts add a year"},
      {0, 99,
       "element sets of 1999 are 1 year before the QTH year 2000 of qthc.dat; their day counts "
       "add a year"},
      {92.5, 94,
       "element sets of 1994 are 1.5 years past the QTH year 1992.5 of qthc.dat; their day "
       "counts add one year only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.qth_year) + " " + std::to_string(c.epoch_year));
    std::optional<std::string> warning = StaleQthYearWarning(c.qth_year, c.epoch_year, "qthc.dat");
    EXPECT_EQ(warning.value_or("none"), c.warning ? c.warning : "none");
  }
  // A year already in full is left alone.
  EXPECT_EQ(FullYear(1993), 1993);
}

}  // namespace
}  // namespace solvarra::epoch
