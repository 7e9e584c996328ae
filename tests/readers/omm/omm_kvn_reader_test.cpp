#include "readers/omm/omm_kvn_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "readers/omm/omm_recording_sink.h"
#include "support/trickle_source.h"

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
      {"CCSDS_OMM_VERS = 2.0\r\n\r\n" + std::string(70000, ' ') + "\r\n",
       "line 3: longer than 64 KiB"},
      {"CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = A\nNORAD_CAT_ID = 1\nNORAD_CAT_ID = 2\n",
       "line 4: NORAD_CAT_ID twice"},
      {"CCSDS_OMM_VERS = 2.0\nNORAD_CAT_ID = 1\nOBJECT_NAME = A [B]\nCOMMENT\n  OBJECT_NAME=A\n",
       "line 5: OBJECT_NAME twice"},
      // A message that begins without its version line gives its first key again.
      {"CCSDS_OMM_VERS = 2.0\nCREATION_DATE = 2026\nOBJECT_NAME = A\n\nCREATION_DATE = 2026\n",
       "line 5: no CCSDS_OMM_VERS"},
      {"CCSDS_OMM_VERS = 2.0\nNORAD_CAT_ID = 1\nOBJECT_NAME = A\nNORAD_CAT_ID = 2\n",
       "line 4: no CCSDS_OMM_VERS"},
  };
  for (const auto& [bytes, what] : cases) {
    SCOPED_TRACE(what);
    std::string bad;
    ReadAll(ReadOmmKvn, bytes, &bad);
    EXPECT_EQ(bad, what);
  }
}

TEST(OmmKvnReaderTest, KeysOfOtherNamesAndCommentsMayComeTwice) {
  std::string bad;
  auto messages = ReadAll(ReadOmmKvn,
                          "CCSDS_OMM_VERS = 2.0\nCOMMENT a\nORIGINATOR = X\nUSER_DEFINED_A = 1\n"
                          "COMMENT b\nUSER_DEFINED_A = 2\nOBJECT_NAME = A\n",
                          &bad);
  EXPECT_EQ(bad, "");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].fields["OBJECT_NAME"], "A");
}

// Messages read from a pipe a few bytes at a time: a CR LF, a line or a key
// split between two reads changes no message and no line number, and the
// lines taken whole within a read are taken as those put together.
TEST(OmmKvnReaderTest, EveryLineIsReadAlikeWhereverTheReadsEnd) {
  std::mt19937 random(27);
  std::string bytes;
  std::vector<std::string> places;
  std::vector<std::string> names;
  std::size_t line = 0;
  const char* const line_ends[] = {"\r\n", "\n", "\r"};
  auto add = [&](const std::string& text) {
    bytes += std::string(random() % 3, ' ') + text + std::string(random() % 3, '\t') +
             line_ends[random() % 3];
    ++line;
  };
  for (int message = 0; message < 300; ++message) {
    add("CCSDS_OMM_VERS = 2.0");
    places.push_back("line " + std::to_string(line));
    if (message % 4 == 1) add("COMMENT " + std::string(random() % 100, 'c'));
    if (message % 5 == 2) add("");
    names.push_back("SAT " + std::string(random() % 40, 'n') + std::to_string(message));
    add("OBJECT_NAME = " + names.back());
    add("MEAN_MOTION = 15.49203550 [rev/day]");
    add("NORAD_CAT_ID = " + std::to_string(message));
  }
  add("NOT A KEY LINE");
  const std::string bad_line = "line " + std::to_string(line) + ": no KEY = value";
  for (std::size_t per_read : {1, 2, 3, 7, 64, 4096}) {
    SCOPED_TRACE(per_read);
    text::TextReader input(std::make_unique<testing::TrickleSource>(bytes, per_read), "pipe");
    RecordingSink sink;
    std::string bad;
    try {
      ReadOmmKvn(input, sink);
    } catch (const BadOmmData& failure) {
      bad = failure.what;
    }
    EXPECT_EQ(bad, bad_line);
    ASSERT_EQ(sink.messages.size(), places.size() - 1);  // the last is cut by the bad line
    for (std::size_t m = 0; m < sink.messages.size(); ++m) {
      ASSERT_EQ(sink.messages[m].place, places[m]) << m;
      ASSERT_EQ(sink.messages[m].fields["OBJECT_NAME"], names[m]) << m;
      ASSERT_EQ(sink.messages[m].fields["MEAN_MOTION"], "15.49203550") << m;
      ASSERT_EQ(sink.messages[m].fields["NORAD_CAT_ID"], std::to_string(m)) << m;
    }
  }
}

// As DOS editors end a file: the Ctrl-Z ends the input wherever the reads
// put it, and nothing after it is read.
TEST(OmmKvnReaderTest, ACtrlZEndsTheInput) {
  const std::string message = "CCSDS_OMM_VERS = 2.0\r\nOBJECT_NAME = A\r\nNORAD_CAT_ID = 1";
  const std::string endings[] = {"\r\n\x1a", "\x1a", "\r\x1a\x1a", "\r\n\x1aNOT A KEY LINE\r\n"};
  for (const std::string& ending : endings) {
    std::string bytes = message + ending;
    for (std::size_t per_read : {std::size_t{1}, std::size_t{4}, bytes.size()}) {
      SCOPED_TRACE(::testing::PrintToString(ending) + " read " + std::to_string(per_read));
      text::TextReader input(std::make_unique<testing::TrickleSource>(bytes, per_read), "pipe");
      RecordingSink sink;
      ReadOmmKvn(input, sink);
      ASSERT_EQ(sink.messages.size(), 1u);
      EXPECT_EQ(sink.messages[0].fields["OBJECT_NAME"], "A");
      EXPECT_EQ(sink.messages[0].fields["NORAD_CAT_ID"], "1");
    }
  }
}

// What a reader made of the bytes: each message, then the failure if any.
std::string Outcome(OmmReader reader, const std::string& bytes, std::size_t per_read) {
  text::TextReader input(std::make_unique<testing::TrickleSource>(bytes, per_read), "pipe");
  RecordingSink sink;
  std::string outcome;
  try {
    reader(input, sink);
  } catch (const BadOmmData& failure) {
    outcome = "bad: " + failure.what + "\n";
  }
  for (const auto& message : sink.messages) {
    outcome += message.place + ":";
    for (const auto& [name, value] : message.fields) outcome += " " + name + "=[" + value + "]";
    outcome += "\n";
  }
  return outcome;
}

// A document of messages that mostly give the same keys in the same way, as
// published files do, with the other forms mixed in: blanks and tabs around
// "=" and at the ends, no blanks, units, COMMENT lines (with "=" in them),
// blank lines, block markers, long lines, short ones, every line end, keys
// of other names, a field or a first key given twice, a Ctrl-Z, a bad line.
std::string RandomDocument(std::mt19937& random) {
  const char* const keys[] = {"CCSDS_OMM_VERS",
                              "CREATION_DATE",
                              "OBJECT_NAME",
                              "NORAD_CAT_ID",
                              "MEAN_MOTION",
                              "MEAN_MOTION_DOT",
                              "EPOCH",
                              "BSTAR",
                              "CLASSIFICATION_TYPE",
                              "COMMENTS",
                              "MEAN_MOTION_DDOT",
                              "X"};
  const char* const values[] = {
      "25544", "ISS (ZARYA)", ".4829E-4", "15.49 [rev/day]", "A [B]", "a=b", "2.0", "U", "]", "x"};
  const char* const ends[] = {"\n", "\r\n", "\r"};
  auto pick = [&](auto& table) { return table[random() % std::size(table)]; };
  const std::string kUsual[] = {"CCSDS_OMM_VERS = 2.0",
                                "CREATION_DATE = 2020-10-27T00:00:00",
                                "OBJECT_NAME = SAT",
                                "NORAD_CAT_ID = 1",
                                "MEAN_MOTION = 13.7 [rev/day]",
                                "EPOCH = 2020-10-26T21:23:08",
                                "BSTAR = .2372E-3",
                                ""};
  std::string end = pick(ends);
  std::string bytes = "CCSDS_OMM_VERS = 2.0" + end;
  int lines = 20 + static_cast<int>(random() % 300);
  for (int line = 0; line < lines; ++line) {
    if (random() % 40 == 0) end = pick(ends);
    std::string text;
    switch (random() % 16) {
      case 0:
        text = std::string(random() % 3, ' ') + pick(keys) + std::string(random() % 3, '\t') + "=" +
               std::string(random() % 3, ' ') + pick(values) + std::string(random() % 2, ' ');
        break;
      case 1:
        text = random() % 2 ? "COMMENT " + std::string(pick(keys)) + " = x" : "  COMMENT";
        break;
      case 2:
        text = random() % 2 ? "META_START" : std::string(random() % 4, ' ');
        break;
      case 3:
        text = std::string(pick(keys)) + " = " + std::string(random() % 200, 'v');
        break;
      case 4:
        text = std::string(pick(keys)) + " = " + pick(values);
        break;
      default:
        text = kUsual[line % std::size(kUsual)];
    }
    if (random() % 500 == 0) text = "NOT A KEY LINE";
    if (random() % 700 == 0) text += '\x1a';
    bytes += text + end;
  }
  return bytes;
}

// The lines found from the marks of whole blocks (with the processor's
// widest compares, and with the build's), split by their usual form
// and matched against the keys of the messages before give every message
// and every failure exactly as the plain reading, line by line, does,
// wherever the reads end.
TEST(OmmKvnReaderTest, TheFastReadingMatchesThePlainOne) {
  std::mt19937 random(31);
  std::vector<std::string> documents = {
      kIssMessage + "\r\n" + kIssMessage,
      "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = A\n\nCCSDS_OMM_VERS = 2.0\nOBJECT_NAME  = B\n",
      "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = A\nCCSDS_OMM_VERS = 2.0\nOBJECT_NAME = \tB\n",
      "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = A\nCCSDS_OMM_VERS = 2.0\nOBJECT_NAME = B \n",
      "CCSDS_OMM_VERS = 2.0\nOBJECT_ID = A\nCCSDS_OMM_VERS = 2.0\nOBJECT_NAME = B\n",
      "CCSDS_OMM_VERS = 2.0\nEPOCH = 1\nEPOCH = 2\n",
      "CCSDS_OMM_VERS = 2.0\nBSTAR = 0\nX = 1\nBSTAR=0\n",
      // A key that the message before had at its place, given twice, or
      // as the message's first key again.
      "CCSDS_OMM_VERS = 2.0\nORIGINATOR = X\nOBJECT_NAME = A\n"
      "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = B\nOBJECT_NAME = C\n",
      "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = A\nORIGINATOR = X\n"
      "CCSDS_OMM_VERS = 2.0\nORIGINATOR = Y\nORIGINATOR = Z\n",
      "CCSDS_OMM_VERS = 2.0\nNORAD_CAT_ID = 1\nOBJECT_NAME = A\nEPOCH = 1\n"
      "CCSDS_OMM_VERS = 2.0\nNORAD_CAT_ID = 1\nEPOCH = 1\nEPOCH = 2\n",
  };
  // A line of tabs long enough to pass 64 bytes, then a line whose "=" lies
  // past a run of blanks (found by the fuzzer).
  documents.push_back("CCSDS_OMM_VERS=\n" + std::string(90, '\t') +
                      ",P282,0\r\nC63C,202RSDS_OMM_VERSJ = CC~E.4;529SJ M_V");
  for (int document = 0; document < 300; ++document) documents.push_back(RandomDocument(random));
  for (const std::string& bytes : documents) {
    for (std::size_t per_read :
         {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{4096}, bytes.size() + 1}) {
      SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 200)) + " read " +
                   std::to_string(per_read));
      auto expected = Outcome(plain::ReadOmmKvn, bytes, per_read);
      ASSERT_EQ(Outcome(ReadOmmKvn, bytes, per_read), expected);
      ASSERT_EQ(Outcome(sse2::ReadOmmKvn, bytes, per_read), expected);
    }
  }
}

}  // namespace
}  // namespace solvarra::readers
