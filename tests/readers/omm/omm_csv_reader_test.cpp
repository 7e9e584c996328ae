#include "readers/omm/omm_csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "readers/omm/omm_recording_sink.h"
#include "support/trickle_source.h"

namespace solvarra::readers {
namespace {

const std::string kHeader =
    "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
    "ARG_OF_PERICENTER,MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,"
    "ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT";
const std::string kIssRow =
    "ISS (ZARYA),1998-067A,2026-05-13T10:11:17.528352,15.49203550,.0007522,51.6310,112.1825,"
    "54.1994,305.9693,0,U,25544,999,56636,.9508E-4,.4829E-4,0";

TEST(OmmCsvReaderTest, TheMainSourcesRowGivesEveryFieldByItsColumnName) {
  auto messages = ReadAll(ReadOmmCsv, kHeader + "\r\n" + kIssRow + "\r\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].place, "line 2");
  EXPECT_EQ(messages[0].fields.size(), kOmmFieldCount);
  EXPECT_EQ(messages[0].fields["OBJECT_NAME"], "ISS (ZARYA)");
  EXPECT_EQ(messages[0].fields["EPOCH"], "2026-05-13T10:11:17.528352");
  EXPECT_EQ(messages[0].fields["MEAN_MOTION_DOT"], ".4829E-4");
  EXPECT_EQ(messages[0].fields["MEAN_MOTION_DDOT"], "0");
}

TEST(OmmCsvReaderTest, ColumnsComeInAnyOrderAndOthersArePassedOver) {
  auto messages =
      ReadAll(ReadOmmCsv, "CCSDS_OMM_VERS,NORAD_CAT_ID,COMMENT,OBJECT_NAME\n2.0,25544,x,ISS\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].fields, (std::map<std::string, std::string>{{"NORAD_CAT_ID", "25544"},
                                                                    {"OBJECT_NAME", "ISS"}}));
}

TEST(OmmCsvReaderTest, QuotingLineEndsAndTheByteOrderMark) {
  const std::string header = "OBJECT_NAME,NORAD_CAT_ID";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    std::vector<std::string> places;
  };
  const std::vector<Case> cases = {
      {"LF", header + "\nA,1\nB,2\n", {"A", "B"}, {"line 2", "line 3"}},
      {"CR LF", header + "\r\nA,1\r\nB,2\r\n", {"A", "B"}, {"line 2", "line 3"}},
      {"CR", header + "\rA,1\rB,2\r", {"A", "B"}, {"line 2", "line 3"}},
      {"no line end at the end", header + "\nA,1\nB,2", {"A", "B"}, {"line 2", "line 3"}},
      {"a byte-order mark", "\xEF\xBB\xBF" + header + "\nA,1\n", {"A"}, {"line 2"}},
      {"blank lines", "\n" + header + "\r\n\r\nA,1\n\nB,2\n\n", {"A", "B"}, {"line 4", "line 6"}},
      {"lines of blanks and tabs",
       header + "\nA,1\n  \t \nB,2\n",
       {"A", "B"},
       {"line 2", "line 4"}},
      {"a comma in quotes", header + "\n\"A, B\",1\n", {"A, B"}, {"line 2"}},
      {"a doubled quote", header + "\n\"A \"\"B\"\"\",1\n", {"A \"B\""}, {"line 2"}},
      {"an empty quoted value", header + "\n\"\",1\n", {""}, {"line 2"}},
      {"a line end in quotes",
       header + "\n\"A\r\nB\",1\nC,2\n",
       {"A\r\nB", "C"},
       {"line 2", "line 4"}},
      {"a CR ending one quoted value, a LF opening the next: two line ends",
       header + "\n\"A\r\",\"\n1\"\nC,2\n",
       {"A\r", "C"},
       {"line 2", "line 5"}},
      {"every value quoted", "\"OBJECT_NAME\",\"NORAD_CAT_ID\"\n\"A\",\"1\"\n", {"A"}, {"line 2"}},
      {"only the header", header + "\r\n", {}, {}},
      {"nothing", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad;
    auto messages = ReadAll(ReadOmmCsv, c.bytes, &bad);
    EXPECT_EQ(bad, "");
    std::vector<std::string> names, places;
    for (auto& message : messages) {
      names.push_back(message.fields["OBJECT_NAME"]);
      places.push_back(message.place);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(places, c.places);
  }
}

TEST(OmmCsvReaderTest, BrokenRowsAreBadDataNamingTheirLine) {
  const std::string header = "OBJECT_NAME,NORAD_CAT_ID,EPOCH\r\n";
  const std::string x = std::string(70, 'x');  // rows long and short alike
  struct Case {
    std::string rows;
    int bad_row;  // counted from 1 after the header
    const char* what;
  };
  const Case cases[] = {
      {"A,1,x\r\nB,2\r\n", 2, "row cut short"},
      {"A,1," + x + "\r\nB," + x + "\r\n", 2, "row cut short"},
      {"A,1,x\r\nB,2", 2, "row cut short"},
      {"A,1,x,y\r\n", 1, "more values than the header"},
      {"A,1," + x + ",y\r\n", 1, "more values than the header"},
      {"A\"B,1,x\r\n", 1, "quote inside a value"},
      {"A\"B,1," + x + "\r\n", 1, "quote inside a value"},
      {"\"A\"B,1,x\r\n", 1, "text after a closing quote"},
      {"A,1,x\r\n\"B,2,x\r\n", 2, "quote not closed"},
      {"A,1," + std::string(70000, 'x') + "\r\n", 1, "value longer than 64 KiB"},
  };
  // The same after good rows, so that the bad one comes amid many.
  std::string good;
  for (int row = 0; row < 100; ++row) good += "GOOD," + std::to_string(row) + "," + x + "\n";
  for (const Case& c : cases) {
    for (bool after_good : {false, true}) {
      std::string what =
          "line " + std::to_string(c.bad_row + 1 + (after_good ? 100 : 0)) + ": " + c.what;
      SCOPED_TRACE(what);
      std::string bad;
      ReadAll(ReadOmmCsv, header + (after_good ? good : "") + c.rows, &bad);
      EXPECT_EQ(bad, what);
    }
  }
}

TEST(OmmCsvReaderTest, AFieldsColumnGivenTwiceIsBadDataNamingTheHeader) {
  struct Case {
    std::string bytes;
    const char* what;  // empty: read as it stands
  };
  const Case cases[] = {
      {"NORAD_CAT_ID,OBJECT_NAME,NORAD_CAT_ID\n1,A,2\n", "line 1: NORAD_CAT_ID twice"},
      {"\r\n OBJECT_NAME ,NORAD_CAT_ID,OBJECT_NAME\r\nA,1,B\r\n", "line 2: OBJECT_NAME twice"},
      {"\"EPOCH\"," + std::string(200, ',') + "EPOCH\n", "line 1: EPOCH twice"},
      // Columns of other names may come twice: they are passed over.
      {"COMMENT,OBJECT_NAME,COMMENT,NORAD_CAT_ID\nx,A,y,1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    std::string bad;
    auto messages = ReadAll(ReadOmmCsv, c.bytes, &bad);
    EXPECT_EQ(bad, c.what);
    if (*c.what == 0) {
      EXPECT_EQ(messages.size(), 1u);
    }
  }
}

// Every token is bounded, whatever the header's width: a header of a million
// columns reads in the room of the few that name fields.
TEST(OmmCsvReaderTest, TokensAreBoundedAndAWideHeaderIsReadAsAnyOther) {
  const std::string wide = "NORAD_CAT_ID" + std::string(1'000'000, ',') + "OBJECT_NAME\n";
  std::string bad;
  auto messages = ReadAll(ReadOmmCsv, wide + "1" + std::string(1'000'000, ',') + "ISS\n", &bad);
  EXPECT_EQ(bad, "");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].fields["NORAD_CAT_ID"], "1");
  EXPECT_EQ(messages[0].fields["OBJECT_NAME"], "ISS");
  const std::pair<std::string, const char*> cases[] = {
      {wide + std::string(1'000'002, ','), "line 2: more values than the header"},
      {"OBJECT_NAME," + std::string(70000, 'x') + "\n", "line 1: value longer than 64 KiB"},
      {"OBJECT_NAME\n\n" + std::string(70000, ' ') + "\n", "line 3: value longer than 64 KiB"},
      {"OBJECT_NAME\n\"" + std::string(70000, '\n') + "\"\n", "line 2: value longer than 64 KiB"},
  };
  for (const auto& [bytes, what] : cases) {
    SCOPED_TRACE(what);
    ReadAll(ReadOmmCsv, bytes, &bad);
    EXPECT_EQ(bad, what);
  }
}

// As DOS editors end a file: the Ctrl-Z ends the input wherever the reads
// put it, and nothing after it is read.
TEST(OmmCsvReaderTest, ACtrlZEndsTheInput) {
  const std::string rows = "OBJECT_NAME,NORAD_CAT_ID\r\nA,1\r\nB,2";
  struct Case {
    std::string bytes;
    std::size_t messages;
    const char* what;
  };
  const Case cases[] = {
      {rows + "\r\n\x1a", 2, ""},
      {rows + "\x1a", 2, ""},
      {rows + "\r\n\x1a\x1a\x1a", 2, ""},
      {rows + "\r\n\x1a" + "C,3,x\r\n\"", 2, ""},
      {rows + "\r\n\"C\x1a\",3\r\n", 2, "line 4: quote not closed"},
  };
  for (const Case& c : cases) {
    for (std::size_t per_read : {std::size_t{1}, std::size_t{5}, c.bytes.size()}) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes) + " read " + std::to_string(per_read));
      text::TextReader input(std::make_unique<testing::TrickleSource>(c.bytes, per_read), "pipe");
      RecordingSink sink;
      std::string bad;
      try {
        ReadOmmCsv(input, sink);
      } catch (const BadOmmData& failure) {
        bad = failure.what;
      }
      EXPECT_EQ(bad, c.what);
      ASSERT_EQ(sink.messages.size(), c.messages);
      EXPECT_EQ(sink.messages.back().fields["OBJECT_NAME"], "B");
    }
  }
}

TEST(OmmCsvReaderTest, ValuesAndLinesSpanTheReadsOfAStream) {
  // Larger than one read of the input: rows cross the reads' edges.
  std::string bytes = kHeader + "\r\n";
  for (int row = 0; row < 3000; ++row)
    bytes += "\"SAT, " + std::to_string(row) + "\"" + kIssRow.substr(11) + "\r\n";
  auto messages = ReadAll(ReadOmmCsv, bytes);
  ASSERT_EQ(messages.size(), 3000u);
  for (int row = 0; row < 3000; ++row) {
    ASSERT_EQ(messages[row].fields["OBJECT_NAME"], "SAT, " + std::to_string(row));
    ASSERT_EQ(messages[row].fields["MEAN_MOTION_DDOT"], "0");
    ASSERT_EQ(messages[row].place, "line " + std::to_string(row + 2));
  }
}

// Plain rows, quoted ones among them, and every kind of line end, however the
// reads of a stream cut them.
TEST(OmmCsvReaderTest, EveryRowIsReadAlikeWhereverTheReadsEnd) {
  std::string bytes = "NORAD_CAT_ID,OBJECT_NAME,EPOCH\r\n";
  std::vector<std::string> names, places;
  std::size_t line = 2;
  for (int row = 0; row < 3000; ++row) {
    std::string name = row % 7 == 3 ? "SAT, " + std::to_string(row) : "SAT " + std::to_string(row);
    bool quoted = name.find(',') != std::string::npos;
    bytes += std::to_string(row) + "," + (quoted ? "\"" + name + "\"" : name) +
             ",2026-05-13T10:11:17.528352" + std::string(row % 50, ' ');
    std::string line_end = row == 2999 ? "" : row % 3 == 0 ? "\r\n" : row % 3 == 1 ? "\n" : "\r";
    bytes += line_end;
    names.push_back(name);
    places.push_back("line " + std::to_string(line));
    ++line;
    if (row % 11 == 5) {
      bytes += line_end;  // a blank line
      ++line;
    }
  }
  for (std::size_t per_read : {std::size_t{1}, std::size_t{13}, std::size_t{4096}, bytes.size()}) {
    SCOPED_TRACE(per_read);
    text::TextReader input(std::make_unique<testing::TrickleSource>(bytes, per_read), "pipe");
    RecordingSink sink;
    ReadOmmCsv(input, sink);
    ASSERT_EQ(sink.messages.size(), names.size());
    for (std::size_t row = 0; row < names.size(); ++row) {
      ASSERT_EQ(sink.messages[row].fields["OBJECT_NAME"], names[row]) << row;
      ASSERT_EQ(sink.messages[row].fields["NORAD_CAT_ID"], std::to_string(row)) << row;
      ASSERT_EQ(sink.messages[row].fields["EPOCH"],
                "2026-05-13T10:11:17.528352" + std::string(row % 50, ' '));
      ASSERT_EQ(sink.messages[row].place, places[row]) << row;
    }
  }
}

TEST(OmmCsvReaderTest, TheReaderStopsWhenTheSinkTakesNoMore) {
  auto input = text::TextReader::FromBytes("OBJECT_NAME\nA\nB\nC\n");
  RecordingSink sink;
  sink.take_at_most = 2;
  ReadOmmCsv(*input, sink);
  EXPECT_EQ(sink.messages.size(), 2u);
}

// What a read gives: every message, then the bad data that ended it.
std::vector<RecordingSink::Message> ReadThrough(OmmReader reader, const std::string& bytes,
                                                std::size_t per_read) {
  text::TextReader input(std::make_unique<testing::TrickleSource>(bytes, per_read), "pipe");
  RecordingSink sink;
  try {
    reader(input, sink);
  } catch (const BadOmmData& failure) {
    sink.messages.push_back({"bad: " + failure.what, {}});
  }
  return sink.messages;
}

// A random value: mostly plain text, at times quoted with commas, doubled
// quotes and line ends inside, at times empty, blank or broken by a stray
// quote.
std::string RandomValue(std::mt19937& random, bool quotes) {
  static constexpr std::string_view kPlain = "0123456789.-+E ABCDXYZ";
  static constexpr std::string_view kQuoted = "09 AZ,\r\n\"";
  auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  std::size_t kind = pick(20);
  std::string value;
  std::size_t length = pick(kind == 0 ? 300 : 14);
  if (quotes && kind == 1) {
    value = "\"";
    for (std::size_t i = 0; i < length; ++i) {
      char c = kQuoted[pick(kQuoted.size())];
      value += c == '"' ? "\"\"" : std::string(1, c);
    }
    return value + "\"";
  }
  if (kind == 2) return "";
  for (std::size_t i = 0; i < length; ++i) value += kPlain[pick(kPlain.size())];
  if (quotes && kind == 3 && pick(40) == 0) value += '"';  // bad data, at times
  return value;
}

// A random document: a header (the usual one, the fields in another order
// among other columns, or a single column), then rows of random values with
// every kind of line end, blank lines, now and then a row of the wrong
// width or a Ctrl-Z, and at times no quote at all, so that whole reads go
// without one.
std::string RandomDocument(std::mt19937& random) {
  auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  static const std::string kLineEnds[] = {"\r\n", "\n", "\r"};
  const std::string headers[] = {
      kHeader, "COMMENT,NORAD_CAT_ID,OBJECT_NAME,EPOCH,,CLASSIFICATION_TYPE", "NORAD_CAT_ID"};
  const std::string& header = headers[pick(3)];
  std::size_t columns = static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
  bool quotes = pick(3) != 0;
  std::string bytes = header + kLineEnds[pick(3)];
  for (std::size_t row = 0, rows = pick(400); row < rows; ++row) {
    std::size_t width = pick(300) == 0 ? columns + pick(3) - 1 : columns;
    for (std::size_t column = 0; column < width; ++column)
      bytes += (column > 0 ? "," : "") + RandomValue(random, quotes);
    bytes += kLineEnds[pick(3)];
    if (pick(15) == 0) bytes += pick(2) == 0 ? kLineEnds[pick(3)] : " \t" + kLineEnds[pick(3)];
  }
  if (pick(2) == 0) bytes.resize(bytes.size() - pick(std::min<std::size_t>(bytes.size(), 40)));
  if (pick(8) == 0) bytes.insert(pick(bytes.size() + 1), 1, '\x1a');  // the end, wherever it is
  return bytes;
}

// The rows without quotes are taken from an index of their commas and line
// ends; every row comes out as the byte by byte reading gives it, and so
// does every bad row, wherever the reads of a stream end.
TEST(OmmCsvReaderTest, TheIndexedRowsAreReadAsEachByteGivesThem) {
  std::mt19937 random(20270103);
  for (int document = 0; document < 300; ++document) {
    std::string bytes = RandomDocument(random);
    SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 200)));
    auto plain = ReadThrough(plain::ReadOmmCsv, bytes, bytes.size() + 1);
    for (std::size_t per_read :
         {std::size_t{1}, std::size_t{63}, std::size_t{4096}, bytes.size() + 1}) {
      SCOPED_TRACE(per_read);
      auto indexed = ReadThrough(ReadOmmCsv, bytes, per_read);
      ASSERT_EQ(indexed.size(), plain.size());
      for (std::size_t message = 0; message < plain.size(); ++message) {
        ASSERT_EQ(indexed[message].place, plain[message].place);
        ASSERT_EQ(indexed[message].fields, plain[message].fields);
      }
    }
  }
}

}  // namespace
}  // namespace solvarra::readers
