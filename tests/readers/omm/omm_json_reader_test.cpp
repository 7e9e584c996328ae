#include "readers/omm/omm_json_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "readers/omm/omm_reader_support.h"

namespace solvarra::readers {
namespace {

using testing::Fields;
using testing::ReadWith;

struct WellFormedCase {
  const char* what;
  std::string json;
  std::vector<Fields> sets;
};

// Numbers keep their text as written, strings their characters; keys that
// name no field, and whatever they hold, are passed over.
TEST(OmmJsonReaderTest, HandsEveryObjectsFieldsAsWritten) {
  const std::vector<WellFormedCase> cases = {
      {"numbers in every JSON form",
       R"j([{"ECCENTRICITY":0.0007522,"BSTAR":6.43E-6,"MEAN_MOTION":15.49203550,)j"
       R"j("INCLINATION":5.16E1,"NORAD_CAT_ID":25544,"MEAN_MOTION_DOT":-0.00000406,)j"
       R"j("REV_AT_EPOCH":-12,"MEAN_MOTION_DDOT":0,"RA_OF_ASC_NODE":1e-7,)j"
       R"j("ARG_OF_PERICENTER":18446744073709551615}])j",
       {{{"ECCENTRICITY", "0.0007522"},
         {"BSTAR", "6.43E-6"},
         {"MEAN_MOTION", "15.49203550"},
         {"INCLINATION", "5.16E1"},
         {"NORAD_CAT_ID", "25544"},
         {"MEAN_MOTION_DOT", "-0.00000406"},
         {"REV_AT_EPOCH", "-12"},
         {"MEAN_MOTION_DDOT", "0"},
         {"RA_OF_ASC_NODE", "1e-7"},
         {"ARG_OF_PERICENTER", "18446744073709551615"}}}},
      {"every value a string",
       R"j([{"OBJECT_NAME":"ISS (ZARYA)","ECCENTRICITY":".0007522","NORAD_CAT_ID":"25544",)j"
       R"j("EPOCH":"2026-05-13T10:11:17.528352","BSTAR":".9508E-4"}])j",
       {{{"OBJECT_NAME", "ISS (ZARYA)"},
         {"ECCENTRICITY", ".0007522"},
         {"NORAD_CAT_ID", "25544"},
         {"EPOCH", "2026-05-13T10:11:17.528352"},
         {"BSTAR", ".9508E-4"}}}},
      {"escapes in a string",
       R"j([{"OBJECT_NAME":"A \"B\" \\ \u00e9\/C"}])j",
       {{{"OBJECT_NAME", "A \"B\" \\ \xc3\xa9/C"}}}},
      {"other keys and nested values under them",
       R"j([{"CCSDS_OMM_VERS":"2.0","NORAD_CAT_ID":5,"EXTRA":{"NORAD_CAT_ID":7,"L":[1,{"a":[]}]},)j"
       R"j("object_name":"lower case is another key","DECAYED":null,"ACTIVE":true}])j",
       {{{"NORAD_CAT_ID", "5"}}}},
      {"a null leaves the field out",
       R"j([{"OBJECT_NAME":null,"EPOCH":"x"}])j",
       {{{"EPOCH", "x"}}}},
      {"a key that names no field given twice, a field's key in a nested object",
       R"j([{"X":1,"X":2,"NORAD_CAT_ID":5,"E":{"NORAD_CAT_ID":6,"NORAD_CAT_ID":7}}])j",
       {{{"NORAD_CAT_ID", "5"}}}},
      {"empty objects, and several",
       R"j([{},{"OBJECT_ID":"X"},{}])j",
       {{}, {{"OBJECT_ID", "X"}}, {}}},
      {"an empty array", "[]", {}},
      {"one object alone",
       R"j({"OBJECT_NAME":"ISS","NORAD_CAT_ID":25544})j",
       {{{"OBJECT_NAME", "ISS"}, {"NORAD_CAT_ID", "25544"}}}},
      {"blanks, tabs and line ends between the tokens",
       "\r\n [\r\n\t{ \"OBJECT_ID\" :\n \"A\" } ,\r{\"OBJECT_ID\":\"B\"}\n]\n\n",
       {{{"OBJECT_ID", "A"}}, {{"OBJECT_ID", "B"}}}},
      {"a byte-order mark", "\xef\xbb\xbf[{\"OBJECT_ID\":\"A\"}]", {{{"OBJECT_ID", "A"}}}},
      {"a Ctrl-Z after the document", "[{\"OBJECT_ID\":\"A\"}]\x1a", {{{"OBJECT_ID", "A"}}}},
      {"a Ctrl-Z after blanks, and what follows it",
       "{\"OBJECT_ID\":\"A\"}\r\n\x1a\x1a]junk",
       {{{"OBJECT_ID", "A"}}}},
  };
  for (const WellFormedCase& c : cases) {
    testing::ReadOutcome result = ReadWith(ReadOmmJson, c.json);
    EXPECT_FALSE(result.failure) << c.what << ": " << result.failure.value_or("");
    EXPECT_EQ(result.sets, c.sets) << c.what;
  }
}

// A message's place is the line its object begins on, whichever line ends
// the document uses, or on the first line (a document written as one line)
// the object's count.
TEST(OmmJsonReaderTest, PlacesNameTheObjectAndItsLine) {
  EXPECT_EQ(ReadWith(ReadOmmJson, "[{},\n{},\r\n\r\n  {},\r{}]").places,
            (std::vector<std::string>{"object 1", "line 2", "line 4", "line 5"}));
  EXPECT_EQ(ReadWith(ReadOmmJson, "\n\n{}").places, std::vector<std::string>{"line 3"});
}

struct BadCase {
  const char* what;
  std::string json;
  std::string failure;
};

TEST(OmmJsonReaderTest, FailsOnWhatIsNoArrayOfObjectsWithItsLine) {
  const std::vector<BadCase> cases = {
      {"a comma before the brace", R"j([{"OBJECT_ID":"A",}])j", "line 1:19: JSON syntax error"},
      {"a syntax error lines down", "[\r\n{\r\n\"OBJECT_ID\":\r\n}]",
       "line 4:1: JSON syntax error"},
      {"a bare word", "[{\"NORAD_CAT_ID\":\n  12x}]", "line 2:5: JSON syntax error"},
      {"a number in the two-line form", R"j([{"ECCENTRICITY":.0007522}])j",
       "line 1:18: JSON syntax error"},
      {"bytes after the document", "[]\n]", "line 2:1: JSON syntax error"},
      {"a second document", "{}{}", "line 1:3: JSON syntax error"},
      {"cut inside a string", R"j([{"OBJECT_NAME":"IS)j", "line 1: JSON document cut short"},
      {"cut after an object", "[{\"OBJECT_ID\":\"A\"},\n", "line 2: JSON document cut short"},
      {"cut inside a number", "{\"NORAD_CAT_ID\":255", "line 1: JSON document cut short"},
      {"nothing at all", "", "line 1: JSON document cut short"},
      {"an object where a field's value belongs", R"j([{"EPOCH":{"x":1}}])j",
       "object 1: bad EPOCH"},
      {"an array where a field's value belongs", "[{\n\"MEAN_MOTION\":[15.5]}]",
       "object 1: bad MEAN_MOTION"},
      {"a nested value in an object lines down", "[{},\n\n{\"EPOCH\":\n{}}]", "line 3: bad EPOCH"},
      {"a truth value for a field", R"j([{"NORAD_CAT_ID":true}])j", "object 1: bad NORAD_CAT_ID"},
      {"a number in the array", "[{},\n1]", "line 2: JSON value is no object"},
      {"an array in the array", "[[]]", "line 1: JSON value is no object"},
      {"a string as the document", R"j("No GP data found")j", "line 1: JSON value is no object"},
      {"a field's key given twice", R"j([{"OBJECT_ID":"1","OBJECT_ID":"2"}])j",
       "object 1: OBJECT_ID given twice"},
      {"a field's key given twice, once null",
       "[{},\n{\"NORAD_CAT_ID\":null,\n\"NORAD_CAT_ID\":5}]", "line 2: NORAD_CAT_ID given twice"},
      {"a Ctrl-Z within the document", "[{\"OBJECT_ID\":\"A\"},\x1a]",
       "line 1: JSON document cut short"},
      {"a Ctrl-Z within a string", "[{\"OBJECT_ID\":\"A\x1a\"}]", "line 1:17: JSON syntax error"},
  };
  for (const BadCase& c : cases) {
    testing::ReadOutcome result = ReadWith(ReadOmmJson, c.json);
    EXPECT_EQ(result.failure.value_or("no failure"), c.failure) << c.what;
  }
}

// Each token (a string, a key, a number, a run of blanks) may be 64 KiB
// long; one byte more is bad data on the token's line.
TEST(OmmJsonReaderTest, TakesTokensOf64KiBAndNoLonger) {
  const std::string longest(64 * 1024, '7');
  const std::string blanks(64 * 1024, ' ');
  auto read = [](const std::string& json) {
    testing::ReadOutcome result = ReadWith(ReadOmmJson, json);
    return result.failure.value_or(result.sets.size() == 1 ? "one set" : "no set");
  };
  EXPECT_EQ(read("[{\"OBJECT_NAME\":\"" + longest + "\"}]"), "one set");
  EXPECT_EQ(read("[{\"OBJECT_NAME\":\n\"" + longest + "7\"}]"), "line 2: token longer than 64 KiB");
  EXPECT_EQ(read("[{\"" + longest + "\":1}]"), "one set");
  EXPECT_EQ(read("[{\"" + longest + "7\":1}]"), "line 1: token longer than 64 KiB");
  EXPECT_EQ(read("[{\"MEAN_MOTION\":0." + longest.substr(2) + "}]"), "one set");
  EXPECT_EQ(read("[{\"MEAN_MOTION\":\n0." + longest.substr(1) + "}]"),
            "line 2: token longer than 64 KiB");
  EXPECT_EQ(read("[" + blanks + "{}" + blanks + "]" + blanks), "one set");
  EXPECT_EQ(read("[{}, " + blanks + "{}]"), "line 1: token longer than 64 KiB");
  EXPECT_EQ(
      ReadWith(ReadOmmJson, "[{\"OBJECT_NAME\":\"" + longest + "\"}]").sets.at(0).at("OBJECT_NAME"),
      longest);
}

// Whatever the input, the reader holds no more of it than a token's limit
// and a read: a token or a nesting without end is bad data well before the
// input's end.
TEST(OmmJsonReaderTest, StopsReadingAtATokenWithoutEnd) {
  const std::size_t huge = 16 * 1024 * 1024;
  struct Case {
    const char* what;
    std::string json;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"a string", "[{\"OBJECT_NAME\":\"" + std::string(huge, 'A'),
       "line 1: token longer than 64 KiB"},
      {"a key", "{\"" + std::string(huge, 'A'), "line 1: token longer than 64 KiB"},
      {"a number", "[{\"BSTAR\":0." + std::string(huge, '0'), "line 1: token longer than 64 KiB"},
      {"blanks", "[" + std::string(huge, ' '), "line 1: token longer than 64 KiB"},
      {"line ends", "[" + std::string(huge, '\n'), "line 65537: token longer than 64 KiB"},
      {"arrays in arrays", "{\"X\":" + std::string(huge, '['), "line 1: JSON nested too deep"},
  };
  for (const Case& c : cases) {
    testing::BoundedRead read = testing::ReadAsItStreams(ReadOmmJson, c.json);
    EXPECT_EQ(read.failure.value_or("no failure"), c.failure) << c.what;
    EXPECT_LT(read.bytes_given, 80u * 1024) << c.what;
  }
}

// The objects before the fault were handed on as they closed.
TEST(OmmJsonReaderTest, HandsTheObjectsBeforeAFault) {
  testing::ReadOutcome result =
      ReadWith(ReadOmmJson, R"j([{"OBJECT_ID":"A"},{"OBJECT_ID":"B"},{)j");
  EXPECT_EQ(result.failure.value_or(""), "line 1: JSON document cut short");
  EXPECT_EQ(result.sets, (std::vector<Fields>{{{"OBJECT_ID", "A"}}, {{"OBJECT_ID", "B"}}}));
}

// Once the sink takes no more, nothing after is read, not even a fault.
TEST(OmmJsonReaderTest, StopsWhenTheSinkTakesNoMore) {
  testing::ReadOutcome result = ReadWith(ReadOmmJson, "[{},{},{},{]", 2);
  EXPECT_FALSE(result.failure);
  EXPECT_EQ(result.sets.size(), 2u);
}

// A large array streams: when each object is taken, no more than a chunk or
// two past it has been read.
TEST(OmmJsonReaderTest, ReadsALargeArrayAsItStreams) {
  std::string json = "[";
  std::vector<std::size_t> ends;
  for (int i = 0; i < 30000; ++i) {
    if (i > 0) json += ",\n";
    json += R"j({"OBJECT_NAME":"OBJECT )j" + std::to_string(i) + R"j(","NORAD_CAT_ID":)j" +
            std::to_string(i) + R"j(,"MEAN_MOTION":15.49203550})j";
    ends.push_back(json.size());
  }
  json += "]";
  EXPECT_LT(testing::MostBytesReadAhead(ReadOmmJson, json, ends), 64u * 1024);
}

// A large document with every kind of token the reader meets: plain text,
// escapes, text beyond ASCII, a long name now and then, numbers in each JSON
// form, nulls, nested values under other keys (now and then more of them
// than the reader holds at once, after the fields), blanks and line ends.
// Read a byte at a time or in chunks of any size, its tokens cross every
// chunk's end and the reader's moves of what it holds, and each message
// comes out as written.
TEST(OmmJsonReaderTest, ReadsTheSameWhereverTheReadsEnd) {
  std::string json = "[";
  std::vector<Fields> expected;
  std::vector<std::string> places;
  for (int i = 0; i < 1500; ++i) {
    const std::string n = std::to_string(i);
    const std::string name = i % 97 == 5 ? std::string(20000 + i, 'N') : "SAT " + n;
    std::string others = "1";
    for (int more = i % 500 == 250 ? 120000 : 0; more > 0; --more) others += ",1.5";
    if (i > 0) json += ",\n";
    json += R"j({"OBJECT_NAME":")j" + name + R"j( \"Q\" \u00e9 )j" + "\xc3\xa9" +
            R"j(\/","NORAD_CAT_ID":)j" + n + R"j(,"MEAN_MOTION":15.5)j" + n +
            R"j(,"ECCENTRICITY":)j" + n + R"j(e-7,)j" + "\r\n " + R"j("EXTRA":{"L":[)j" + others +
            R"j(,{"a":"b"}],"T":true,"N":-0.5E+3},"BSTAR":-0.000)j" + n +
            R"j(,"DECAYED":null, "OBJECT_ID" : "1998-067A","MEAN_MOTION_DDOT":0})j";
    expected.push_back({{"OBJECT_NAME", name + " \"Q\" \xc3\xa9 \xc3\xa9/"},
                        {"NORAD_CAT_ID", n},
                        {"MEAN_MOTION", "15.5" + n},
                        {"ECCENTRICITY", n + "e-7"},
                        {"BSTAR", "-0.000" + n},
                        {"OBJECT_ID", "1998-067A"},
                        {"MEAN_MOTION_DDOT", "0"}});
    places.push_back(i == 0 ? "object 1" : "line " + std::to_string(1 + 2 * i));
  }
  json += "]";
  ASSERT_GT(json.size(), 512u * 1024);
  for (std::size_t per_read :
       {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{70000}, json.size()}) {
    text::TextReader input(std::make_unique<solvarra::testing::TrickleSource>(json, per_read),
                           "pipe");
    testing::RecordingOmmSink sink;
    ReadOmmJson(input, sink);
    EXPECT_EQ(sink.sets, expected) << per_read << " bytes a read";
    EXPECT_EQ(sink.places, places) << per_read << " bytes a read";
  }
}

}  // namespace
}  // namespace solvarra::readers
