/*
 * Checks how WriteTwoLineSet turns one OMM message into the fixed columns of a two-line set. The
 * tests start from the complete message that IssMessage builds, change or leave out one field, and
 * look either at the columns written or at the fault returned. A nullopt result means the lines
 * were written; otherwise the fault names the field and says whether it was missing or merely
 * unusable. A catalog number too large for its five columns is a third outcome: no fault, but the
 * number is handed back as text.
 */
#include "readers/omm/omm_two_line_set.h"

#include <gtest/gtest.h>

namespace solvarra::readers {
namespace {

// The main source's CSV row for the ISS, field by field.
OmmSet IssMessage() {
  // Built anew at each call, so a test can overwrite one field without touching what the next case
  // starts from.
  OmmSet set;
  const std::pair<OmmField, const char*> values[] = {
      {OmmField::kObjectName, "ISS (ZARYA)"},
      {OmmField::kObjectId, "1998-067A"},
      {OmmField::kEpoch, "2026-05-13T10:11:17.528352"},
      {OmmField::kMeanMotion, "15.49203550"},
      {OmmField::kEccentricity, ".0007522"},
      {OmmField::kInclination, "51.6310"},
      {OmmField::kRaOfAscNode, "112.1825"},
      {OmmField::kArgOfPericenter, "54.1994"},
      {OmmField::kMeanAnomaly, "305.9693"},
      {OmmField::kEphemerisType, "0"},
      {OmmField::kClassificationType, "U"},
      {OmmField::kNoradCatId, "25544"},
      {OmmField::kElementSetNo, "999"},
      {OmmField::kRevAtEpoch, "56636"},
      {OmmField::kBstar, ".9508E-4"},
      {OmmField::kMeanMotionDot, ".4829E-4"},
      {OmmField::kMeanMotionDdot, "0"},
  };
  for (const auto& [field, value] : values) set.Set(field, value);
  return set;
}

// Columns count from 1 and both ends are included, as two-line formats are described: 19 to 32
// becomes substr(18, 14).
std::string Columns(const text::ShortString& line, std::size_t first, std::size_t last) {
  return std::string(line.view().substr(first - 1, last - first + 1));
}

TEST(OmmTwoLineSetTest, EachValueStandsInTheColumnsOfItsTwoLineField) {
  TwoLineSet set;
  ASSERT_EQ(WriteTwoLineSet(IssMessage(), set), std::nullopt);
  EXPECT_EQ(set.name_line, "ISS (ZARYA)");
  EXPECT_EQ(set.number_past_alpha5, std::nullopt);
  // The revolution number ends in column 68, so a shorter line could not hold the last case below.
  EXPECT_GE(set.line2.size(), 68u);
  struct Case {
    int line, first, last;
    const char* columns;
  };
  // The epoch shows the conversion: 13 May is day 31+28+31+30+13 = 133 of 2026, and
  // 10:11:17.528352 is 36677.528352 s, which over 86400 gives .42450843. The eccentricity stands
  // without its point, so .0007522 becomes 0007522.
  const Case cases[] = {
      {1, 1, 1, "1"},
      {1, 3, 8, "25544U"},
      {1, 19, 32, "26133.42450843"},
      {1, 34, 43, " .00004829"},
      {2, 1, 1, "2"},
      {2, 9, 16, " 51.6310"},
      {2, 18, 25, "112.1825"},
      {2, 27, 33, "0007522"},
      {2, 35, 42, " 54.1994"},
      {2, 44, 51, "305.9693"},
      {2, 52, 63, " 15.49203550"},
      {2, 64, 68, "56636"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(Columns(c.line == 1 ? set.line1 : set.line2, c.first, c.last), c.columns);
  }
}

TEST(OmmTwoLineSetTest, ValuesAreRoundedAndPaddedToTheirFields) {
  struct Case {
    OmmField field;
    const char* value;
    int line, first, last;
    const char* columns;
  };
  const Case cases[] = {
      {OmmField::kInclination, "97.43215", 2, 9, 16, " 97.4322"},
      {OmmField::kInclination, "9.7E1", 2, 9, 16, " 97.0000"},
      {OmmField::kInclination, "0", 2, 9, 16, "  0.0000"},
      {OmmField::kRaOfAscNode, "359.99994", 2, 18, 25, "359.9999"},
      {OmmField::kMeanAnomaly, "-0.00001", 2, 44, 51, "  0.0000"},  // rounds to zero
      {OmmField::kEccentricity, "6.43E-6", 2, 27, 33, "0000064"},
      {OmmField::kEccentricity, "0.99999994", 2, 27, 33, "9999999"},
      {OmmField::kMeanMotion, "1.0027", 2, 52, 63, "  1.00270000"},
      {OmmField::kMeanMotion, "99.999999994", 2, 52, 63, " 99.99999999"},
      {OmmField::kMeanMotionDot, "-.00000406", 1, 34, 43, "-.00000406"},
      {OmmField::kMeanMotionDot, "-4.06E-6", 1, 34, 43, "-.00000406"},
      {OmmField::kMeanMotionDot, "0", 1, 34, 43, " .00000000"},
      {OmmField::kMeanMotionDot, "-0.0", 1, 34, 43, "-.00000000"},  // as a publisher writes it
      {OmmField::kMeanMotionDot, "0.000048295", 1, 34, 43, " .00004830"},
      {OmmField::kRevAtEpoch, "591", 2, 64, 68, "  591"},
      {OmmField::kRevAtEpoch, "0", 2, 64, 68, "    0"},
      {OmmField::kRevAtEpoch, "5.6636E4", 2, 64, 68, "56636"},
      {OmmField::kNoradCatId, "5", 1, 3, 7, "00005"},
      {OmmField::kNoradCatId, "99999", 1, 3, 7, "99999"},
      {OmmField::kNoradCatId, "100000", 1, 3, 7, "A0000"},
      {OmmField::kNoradCatId, "100001", 1, 3, 7, "A0001"},
      {OmmField::kNoradCatId, "0100001", 1, 3, 7, "A0001"},
      {OmmField::kNoradCatId, " 025544\t", 1, 3, 7, "25544"},
      {OmmField::kNoradCatId, "339999", 1, 3, 7, "Z9999"},
      {OmmField::kNoradCatId, "339999", 2, 3, 7, "Z9999"},
      {OmmField::kClassificationType, "S", 1, 8, 8, "S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kOmmFieldNames[static_cast<std::size_t>(c.field)]) + " " + c.value);
    // Setting a field a second time replaces the value IssMessage gave it.
    OmmSet message = IssMessage();
    message.Set(c.field, c.value);
    TwoLineSet set;
    ASSERT_EQ(WriteTwoLineSet(message, set), std::nullopt);
    EXPECT_EQ(Columns(c.line == 1 ? set.line1 : set.line2, c.first, c.last), c.columns);
  }
}

// 340000 is the first number with no letter left for it. The text comes back with its leading zero
// in "0340000", unlike "0100001" above, whose zero is dropped on the way to A0001.
TEST(OmmTwoLineSetTest, ANumberPastZ9999IsKeptAsWrittenAndNeverCut) {
  for (const char* number : {"340000", "340001", "1234567", "0340000"}) {
    OmmSet message = IssMessage();
    message.Set(OmmField::kNoradCatId, number);
    TwoLineSet set;
    ASSERT_EQ(WriteTwoLineSet(message, set), std::nullopt);
    EXPECT_EQ(set.number_past_alpha5, std::optional<std::string>(number));
  }
}

TEST(OmmTwoLineSetTest, AValueThatIsNoNumberOrDoesNotFitItsFieldIsAFault) {
  // Limits apply after rounding: 0.99999995 becomes 1.0000000 at seven decimals, and 99.999999995
  // becomes 100.00000000 at eight, one digit too wide. Catalog numbers must be plain digits, so
  // 25544.0 fails although a revolution number may be written 5.6636E4.
  const std::pair<OmmField, const char*> cases[] = {
      {OmmField::kEccentricity, "1"},
      {OmmField::kEccentricity, "1.2"},
      {OmmField::kEccentricity, "0.99999995"},  // rounds up to 1
      {OmmField::kEccentricity, "-0.001"},
      {OmmField::kMeanMotion, "100"},
      {OmmField::kMeanMotion, "99.999999995"},
      {OmmField::kMeanMotion, "-15.5"},
      {OmmField::kInclination, "-0.5"},
      {OmmField::kInclination, "1000"},
      {OmmField::kArgOfPericenter, "abc"},
      {OmmField::kMeanAnomaly, ""},
      {OmmField::kRaOfAscNode, "1,5"},
      {OmmField::kMeanMotionDot, "1"},
      {OmmField::kMeanMotionDot, "-1.5"},
      {OmmField::kRevAtEpoch, "100000"},
      {OmmField::kRevAtEpoch, "-1"},
      {OmmField::kNoradCatId, "-5"},
      {OmmField::kNoradCatId, "25544.0"},
      {OmmField::kNoradCatId, "A0001"},
      {OmmField::kNoradCatId, ""},
      {OmmField::kClassificationType, ""},
      {OmmField::kClassificationType, "UU"},
      {OmmField::kEpoch, "2026-05-13"},
      {OmmField::kEpoch, "26133.42450843"},
      {OmmField::kEpoch, "1956-05-13T10:11:17"},  // two digits would write 2056
      {OmmField::kEpoch, "2057-05-13T10:11:17"},  // and 1957
  };
  for (const auto& [field, value] : cases) {
    SCOPED_TRACE(std::string(kOmmFieldNames[static_cast<std::size_t>(field)]) + " " + value);
    OmmSet message = IssMessage();
    message.Set(field, value);
    TwoLineSet set;
    std::optional<OmmFieldFault> fault = WriteTwoLineSet(message, set);
    // Must stop the test here, because the next lines dereference the fault.
    ASSERT_NE(fault, std::nullopt);
    EXPECT_EQ(fault->field, field);
    // An empty value counts as given, so it too is reported as bad and not as missing.
    EXPECT_FALSE(fault->missing);
  }
}

TEST(OmmTwoLineSetTest, EveryFieldOfTheRecordMustBeGivenAndNoOther) {
  for (std::size_t index = 0; index < kOmmFieldCount; ++index) {
    OmmField field = static_cast<OmmField>(index);
    SCOPED_TRACE(kOmmFieldNames[index]);
    OmmSet complete = IssMessage();
    // The message is rebuilt without the one field, since setting it to an empty text would still
    // make it given.
    OmmSet message;
    for (std::size_t other = 0; other < kOmmFieldCount; ++other) {
      if (other != index) message.Set(static_cast<OmmField>(other), complete.values[other]);
    }
    TwoLineSet set;
    std::optional<OmmFieldFault> fault = WriteTwoLineSet(message, set);
    // These five fields may be absent without a fault; leaving out one of the others, the object's
    // name included, must be reported as missing.
    bool read = field != OmmField::kObjectId && field != OmmField::kEphemerisType &&
                field != OmmField::kElementSetNo && field != OmmField::kBstar &&
                field != OmmField::kMeanMotionDdot;
    if (read) {
      ASSERT_NE(fault, std::nullopt);
      EXPECT_EQ(fault->field, field);
      EXPECT_TRUE(fault->missing);
    } else {
      EXPECT_EQ(fault, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace solvarra::readers
