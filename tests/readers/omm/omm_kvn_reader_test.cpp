#include "readers/omm/omm_kvn_reader.h"

#include <gtest/gtest.h>

#include "readers/omm/omm_recording_sink.h"

namespace solvarra::readers {
namespace {

const std::string kIssMessage =
    "CCSDS_OMM_VERS = 2.0\r\n"
    "COMMENT GENERATED VIA SPACE-TRACK.ORG API\r\n"
    "CREATION_DATE = 2026-05-13T12:00:00\r\n"
    "ORIGINATOR = 18 SPCS\r\n"
    "OBJECT_NAME = ISS (ZARYA)\r\n"
    "OBJECT_ID = 1998-067A\r\n"
    "CENTER_NAME = EARTH\r\n"
    "REF_FRAME = TEME\r\n"
    "TIME_SYSTEM = UTC\r\n"
    "MEAN_ELEMENT_THEORY = SGP4\r\n"
    "EPOCH = 2026-05-13T10:11:17.528352\r\n"
    "MEAN_MOTION = 15.49203550 [rev/day]\r\n"
    "ECCENTRICITY = .0007522\r\n"
    "INCLINATION = 51.6310 [deg]\r\n"
    "RA_OF_ASC_NODE = 112.1825\r\n"
    "ARG_OF_PERICENTER = 54.1994\r\n"
    "MEAN_ANOMALY = 305.9693\r\n"
    "EPHEMERIS_TYPE = 0\r\n"
    "CLASSIFICATION_TYPE = U\r\n"
    "NORAD_CAT_ID = 25544\r\n"
    "ELEMENT_SET_NO = 999\r\n"
    "REV_AT_EPOCH = 56636\r\n"
    "BSTAR = .9508E-4\r\n"
    "MEAN_MOTION_DOT = .4829E-4\r\n"
    "MEAN_MOTION_DDOT = 0\r\n";

TEST(OmmKvnReaderTest, EachMessageBeginsAtItsVersionLine) {
  std::string second = kIssMessage;
  second.replace(second.find("ISS (ZARYA)"), 11, "COSMOS 2425 [GLONASS-M]");
  auto messages = ReadAll(ReadOmmKvn, kIssMessage + "\r\n" + second);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].place, "line 1");
  EXPECT_EQ(messages[1].place, "line 27");
  EXPECT_EQ(messages[0].fields.size(), kOmmFieldCount);
  EXPECT_EQ(messages[0].fields["OBJECT_NAME"], "ISS (ZARYA)");
  EXPECT_EQ(messages[0].fields["MEAN_MOTION"], "15.49203550");  // without its unit
  EXPECT_EQ(messages[0].fields["INCLINATION"], "51.6310");
  // A name's brackets are its own, no unit.
  EXPECT_EQ(messages[1].fields["OBJECT_NAME"], "COSMOS 2425 [GLONASS-M]");
}

TEST(OmmKvnReaderTest, LineEndsBlanksAndBlockMarkers) {
  const std::pair<const char*, std::string> cases[] = {
      {"LF", "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = A\n"},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "CCSDS_OMM_VERS = 2.0\r\nOBJECT_NAME = A\r\n"},
      {"CR", "CCSDS_OMM_VERS = 2.0\rOBJECT_NAME = A\r"},
      {"no line end at the end", "CCSDS_OMM_VERS = 2.0\r\nOBJECT_NAME = A"},
      {"blanks and tabs", "  CCSDS_OMM_VERS=2.0\r\n\tOBJECT_NAME   =   A  \r\n"},
      {"block markers", "CCSDS_OMM_VERS = 3.0\r\nMETA_START\r\nOBJECT_NAME = A\r\nMETA_STOP\r\n"},
      {"a long comment",
       "CCSDS_OMM_VERS = 2.0\r\nCOMMENT " + std::string(1000, 'x') + "\r\nOBJECT_NAME = A\r\n"},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    std::string bad;
    auto messages = ReadAll(ReadOmmKvn, bytes, &bad);
    EXPECT_EQ(bad, "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].fields["OBJECT_NAME"], "A");
  }
}

TEST(OmmKvnReaderTest, ALineOfNoKeyAndValueIsBadDataNamingIt) {
  const std::pair<std::string, const char*> cases[] = {
      {"CCSDS_OMM_VERS = 2.0\r\nOBJECT_NAME ISS\r\n", "line 2: no KEY = value"},
      {"OBJECT_NAME = ISS\r\nCCSDS_OMM_VERS = 2.0\r\n", "line 1: no CCSDS_OMM_VERS yet"},
      {"CCSDS_OMM_VERS = 2.0\r\nOBJECT_NAME = " + std::string(70000, 'x') + "\r\n",
       "line 2: longer than 64 KiB"},
  };
  for (const auto& [bytes, what] : cases) {
    SCOPED_TRACE(what);
    std::string bad;
    ReadAll(ReadOmmKvn, bytes, &bad);
    EXPECT_EQ(bad, what);
  }
}

}  // namespace
}  // namespace solvarra::readers
