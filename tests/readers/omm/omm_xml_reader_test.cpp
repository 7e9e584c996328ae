#include "readers/omm/omm_xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/omm/omm_reader_support.h"
#include "support/omm_documents.h"

namespace solvarra::readers {
namespace {

using testing::Fields;
using testing::ReadWith;

// One <omm> of the main public source's layout, its values given.
std::string Omm(const std::string& name, const std::string& catalog) {
  return R"(<omm id="CCSDS_OMM_VERS" version="2.0">
  <header><CREATION_DATE/><ORIGINATOR/></header>
  <body>
   <segment>
    <metadata>
     <OBJECT_NAME>)" +
         name + R"(</OBJECT_NAME>
     <OBJECT_ID>1998-067A</OBJECT_ID>
     <CENTER_NAME>EARTH</CENTER_NAME>
     <REF_FRAME>TEME</REF_FRAME>
     <TIME_SYSTEM>UTC</TIME_SYSTEM>
     <MEAN_ELEMENT_THEORY>SGP4</MEAN_ELEMENT_THEORY>
    </metadata>
    <data>
     <meanElements>
      <EPOCH>2026-05-13T10:11:17.528352</EPOCH>
      <MEAN_MOTION>15.49203550</MEAN_MOTION>
      <ECCENTRICITY>.0007522</ECCENTRICITY>
      <INCLINATION>51.6310</INCLINATION>
      <RA_OF_ASC_NODE>112.1825</RA_OF_ASC_NODE>
      <ARG_OF_PERICENTER>54.1994</ARG_OF_PERICENTER>
      <MEAN_ANOMALY>305.9693</MEAN_ANOMALY>
     </meanElements>
     <tleParameters>
      <EPHEMERIS_TYPE>0</EPHEMERIS_TYPE>
      <CLASSIFICATION_TYPE>U</CLASSIFICATION_TYPE>
      <NORAD_CAT_ID>)" +
         catalog + R"(</NORAD_CAT_ID>
      <ELEMENT_SET_NO>999</ELEMENT_SET_NO>
      <REV_AT_EPOCH>56636</REV_AT_EPOCH>
      <BSTAR>.9508E-4</BSTAR>
      <MEAN_MOTION_DOT>.4829E-4</MEAN_MOTION_DOT>
      <MEAN_MOTION_DDOT>0</MEAN_MOTION_DDOT>
     </tleParameters>
    </data>
   </segment>
  </body>
 </omm>
)";
}

// The fields that Omm writes: the message of every encoding's tests.
Fields OmmFields(const std::string& name, const std::string& catalog) {
  Fields fields(solvarra::testing::kOmmFields.begin(), solvarra::testing::kOmmFields.end());
  fields["OBJECT_NAME"] = name;
  fields["NORAD_CAT_ID"] = catalog;
  return fields;
}

const char kNdmStart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ndm xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:noNamespaceSchemaLocation=\"https://sanaregistry.org/r/ndmxml_unqualified/"
    "ndmxml-2.0.0-master-2.0.xsd\">\n";

struct WellFormedCase {
  const char* what;
  std::string xml;
  std::vector<Fields> sets;
};

TEST(OmmXmlReaderTest, HandsEveryOmmsFieldsAsWritten) {
  const std::vector<WellFormedCase> cases = {
      {"the main source's layout, two messages",
       kNdmStart + Omm("ISS (ZARYA)", "25544") + Omm("AO-7", "7530") + "</ndm>\n",
       {OmmFields("ISS (ZARYA)", "25544"), OmmFields("AO-7", "7530")}},
      {"one omm as the document", Omm("SO-50", "27607"), {OmmFields("SO-50", "27607")}},
      {"no omm", "<ndm></ndm>", {}},
      {"values without their blanks and line ends, entities and CDATA read",
       "<ndm><omm><OBJECT_NAME>\r\n  A &amp; B &#x41;\t</OBJECT_NAME>"
       "<OBJECT_ID><![CDATA[<x>]]></OBJECT_ID><BSTAR/><EPOCH>  </EPOCH></omm></ndm>",
       {{{"OBJECT_NAME", "A & B A"}, {"OBJECT_ID", "<x>"}, {"BSTAR", ""}, {"EPOCH", ""}}}},
      {"other elements, attributes, comments passed over; a field outside an omm too",
       "<ndm><NORAD_CAT_ID>1</NORAD_CAT_ID><omm><!-- c --><userDefinedParameters>"
       "<USER_DEFINED parameter=\"X\">9</USER_DEFINED></userDefinedParameters>"
       "<NORAD_CAT_ID unit=\"n/a\">5</NORAD_CAT_ID><norad_cat_id>6</norad_cat_id></omm></ndm>",
       {{{"NORAD_CAT_ID", "5"}}}},
      {"names with a namespace prefix",
       "<n:ndm xmlns:n=\"urn:x\"><n:omm><n:OBJECT_ID>A</n:OBJECT_ID></n:omm></n:ndm>",
       {{{"OBJECT_ID", "A"}}}},
      {"a byte-order mark",
       "\xef\xbb\xbf<omm><OBJECT_ID>A</OBJECT_ID></omm>",
       {{{"OBJECT_ID", "A"}}}},
      {"a document in Latin-1 gives UTF-8",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><omm><OBJECT_NAME>\xe9</OBJECT_NAME></omm>",
       {{{"OBJECT_NAME", "\xc3\xa9"}}}},
      {"a Ctrl-Z after the document, and what follows it",
       "<omm><OBJECT_ID>A</OBJECT_ID></omm>\r\n\x1a<junk>",
       {{{"OBJECT_ID", "A"}}}},
      {"a field given once in each of two omms, and outside them",
       "<ndm><EPOCH>1</EPOCH><omm><EPOCH>2</EPOCH></omm><omm><EPOCH>3</EPOCH></omm></ndm>",
       {{{"EPOCH", "2"}}, {{"EPOCH", "3"}}}},
  };
  for (const WellFormedCase& c : cases) {
    testing::ReadOutcome result = ReadWith(ReadOmmXml, c.xml);
    EXPECT_FALSE(result.failure) << c.what << ": " << result.failure.value_or("");
    EXPECT_EQ(result.sets, c.sets) << c.what;
  }
}

// A message's place is the line its <omm> begins on, or on the first line
// (a document written as one line) the message's count.
TEST(OmmXmlReaderTest, PlacesNameTheOmmsLine) {
  std::string xml = kNdmStart + Omm("A", "1") + Omm("B", "2") + "</ndm>";
  EXPECT_EQ(ReadWith(ReadOmmXml, xml).places, (std::vector<std::string>{"line 3", "line 39"}));
  EXPECT_EQ(ReadWith(ReadOmmXml, "<ndm><omm/><omm/>\r\n<omm/></ndm>").places,
            (std::vector<std::string>{"omm 1", "omm 2", "line 2"}));
}

struct BadCase {
  const char* what;
  std::string xml;
  std::string failure;
};

TEST(OmmXmlReaderTest, FailsOnWhatIsNoOmmDocumentWithItsLine) {
  const std::vector<BadCase> cases = {
      {"a mismatched tag", "<ndm>\n<omm>\n  <EPOCH>x</EPOCX></omm></ndm>",
       "line 3:19: mismatched tag"},
      {"a bare ampersand", "<omm><OBJECT_NAME>A & B</OBJECT_NAME></omm>",
       "line 1:22: not well-formed"},
      {"bytes after the document", "<ndm></ndm>\n<ndm/>", "line 2:1: junk after document element"},
      {"cut inside an element", "<ndm>\r\n<omm><OBJECT_ID>A</OBJECT_ID>",
       "line 2: XML document cut short"},
      {"cut inside a tag", "<ndm><omm><OBJECT_", "line 1: XML document cut short"},
      {"nothing at all", "", "line 1: XML document cut short"},
      {"an element inside a field", "<ndm><omm>\n<OBJECT_NAME>A<b>B</b></OBJECT_NAME></omm></ndm>",
       "omm 1: bad OBJECT_NAME"},
      {"another root", "<html><body>Service unavailable</body></html>",
       "line 1: XML root not <ndm> or <omm>"},
      {"a field given twice in one omm",
       "<ndm><omm>\n<metadata><NORAD_CAT_ID>5</NORAD_CAT_ID></metadata>\n"
       "<data><NORAD_CAT_ID>6</NORAD_CAT_ID></data></omm></ndm>",
       "omm 1: NORAD_CAT_ID given twice"},
      {"an empty field given twice", "<ndm>\n<omm>\n<BSTAR/><BSTAR/></omm></ndm>",
       "line 2: BSTAR given twice"},
      {"a Ctrl-Z within the document", "<ndm><omm><OBJECT_ID>A</OBJECT_ID></omm>\x1a</ndm>",
       "line 1: XML document cut short"},
      {"cut after a bare <", "<ndm><omm><", "line 1: XML document cut short"},
      {"cut after a bare &", "<ndm><omm><OBJECT_NAME>&", "line 1: XML document cut short"},
      {"cut where <! cannot yet tell what it opens", "<ndm><omm><![CDA",
       "line 1: XML document cut short"},
      {"cut inside a CDATA section", "<ndm><omm><OBJECT_ID><![CDATA[abc",
       "line 1: XML document cut short"},
      {"cut inside the type declaration", "<!DOCTYPE ndm [<!ENTITY a 'x",
       "line 1: XML document cut short"},
      {"cut inside a comment", "<ndm><omm><!-- abc", "line 1:19: not well-formed"},
      {"cut inside an attribute", "<ndm><omm><a x='1", "line 1:18: not well-formed"},
      {"a tag that cannot end, all of it read", "<ndm><omm><a x='1' ?></a></omm></ndm>",
       "line 1:20: not well-formed"},
      {"a <! that opens nothing", "<ndm><omm><!></omm></ndm>", "line 1:11: not well-formed"},
  };
  for (const BadCase& c : cases) {
    testing::ReadOutcome result = ReadWith(ReadOmmXml, c.xml);
    EXPECT_EQ(result.failure.value_or("no failure"), c.failure) << c.what;
  }
}

// Each token (a name, a tag, a comment, a text) may be 64 KiB long; a
// longer one is bad data on its line, found before the parser has read it
// whole, so that a token without end is neither kept nor scanned again and
// again.
TEST(OmmXmlReaderTest, TakesTokensOf64KiBAndStopsReadingAtALongerOne) {
  const std::string longest(64 * 1024, 'A');
  const std::string well_formed[] = {
      "<omm><OBJECT_NAME>" + longest + "</OBJECT_NAME></omm>",
      "<omm><!--" + longest.substr(7) + "--></omm>",
      // The parser takes names of up to 50,000 characters.
      "<omm><" + std::string(50000, 'A') + "/></omm>",
      "<omm><USER_DEFINED parameter=\"" + longest.substr(32) + "\"/></omm>",
  };
  // Tokens that each end well within the bound, however many.
  std::string short_tokens = "<omm>";
  for (int i = 0; i < 20000; ++i) short_tokens += "<!-- c --><?pi x?>";
  short_tokens += "</omm>";
  for (const std::string& xml :
       {well_formed[0], well_formed[1], well_formed[2], well_formed[3], short_tokens}) {
    testing::BoundedRead read = testing::ReadAsItStreams(ReadOmmXml, xml);
    EXPECT_FALSE(read.failure) << read.failure.value_or("") << " in " << xml.substr(0, 30);
  }
  const std::size_t huge = 16 * 1024 * 1024;
  const std::string too_long[] = {
      "<omm>\n<OBJECT_NAME>" + std::string(huge, 'A'),
      "<omm>\n<!--" + std::string(huge, 'A'),
      "<omm>\n<" + std::string(huge, 'A'),
      "<omm>\n<x a=\"" + std::string(huge, 'A'),
      "<omm>\n" + std::string(huge, ' '),
      "<omm>\n<OBJECT_NAME>" + longest + "A</OBJECT_NAME></omm>",
      "<omm>\n<!--" + longest + std::string(16 * 1024, 'A') + "--></omm>",
      "<omm>\n<" + longest + "A/></omm>",
  };
  for (const std::string& xml : too_long) {
    testing::BoundedRead read = testing::ReadAsItStreams(ReadOmmXml, xml);
    EXPECT_EQ(read.failure.value_or("no failure"), "line 2: token longer than 64 KiB")
        << xml.substr(0, 30);
    EXPECT_LT(read.bytes_given, 128u * 1024) << xml.substr(0, 30);
  }
}

// Elements may nest 512 deep; deeper is bad data found at once, so that a
// run of opening tags without end takes no memory in step with it.
TEST(OmmXmlReaderTest, TakesElementsNested512DeepAndStopsAtDeeper) {
  std::string deepest = "<ndm>\n<omm>";
  for (int i = 2; i < 512; ++i) deepest += "<a>";
  for (int i = 2; i < 512; ++i) deepest += "</a>";
  deepest += "</omm></ndm>";
  EXPECT_FALSE(ReadWith(ReadOmmXml, deepest).failure);
  std::string endless = "<ndm>\n<omm>";
  for (int i = 0; i < 2'000'000; ++i) endless += "<a>";
  testing::BoundedRead read = testing::ReadAsItStreams(ReadOmmXml, endless);
  EXPECT_EQ(read.failure.value_or("no failure"), "line 2: XML nested too deep");
  EXPECT_LT(read.bytes_given, 128u * 1024);
}

// A document may name a few thousand distinct elements; a flood of them is
// bad data found at once, so that the parser's dictionary of names stays
// small.
TEST(OmmXmlReaderTest, TakesThousandsOfNamesAndStopsAtAFlood) {
  auto distinct_names = [](int count) {
    std::string xml = "<ndm><omm>";
    for (int i = 0; i < count; ++i) xml += "<n" + std::to_string(i) + "/>";
    return xml + "</omm></ndm>";
  };
  EXPECT_FALSE(ReadWith(ReadOmmXml, distinct_names(5000)).failure);
  testing::BoundedRead read = testing::ReadAsItStreams(ReadOmmXml, distinct_names(2'000'000));
  EXPECT_EQ(read.failure.value_or("no failure"), "line 1: too many XML names");
  EXPECT_LT(read.bytes_given, 256u * 1024);
}

// The messages before the fault were handed on as they closed.
TEST(OmmXmlReaderTest, HandsTheOmmsBeforeAFault) {
  testing::ReadOutcome result =
      ReadWith(ReadOmmXml, "<ndm><omm><OBJECT_ID>A</OBJECT_ID></omm><omm><OBJECT_ID>B</omm>");
  EXPECT_EQ(result.failure.value_or(""), "line 1:64: mismatched tag");
  EXPECT_EQ(result.sets, (std::vector<Fields>{{{"OBJECT_ID", "A"}}}));
}

// Once the sink takes no more, nothing after is read, not even a fault.
TEST(OmmXmlReaderTest, StopsWhenTheSinkTakesNoMore) {
  testing::ReadOutcome result = ReadWith(ReadOmmXml, "<ndm><omm/><omm/><omm/><omm></ndm>", 2);
  EXPECT_FALSE(result.failure);
  EXPECT_EQ(result.sets.size(), 2u);
}

// What the sink throws from within the parse (its own failure of a message)
// reaches the caller as thrown, and the parse goes no further.
TEST(OmmXmlReaderTest, PassesOnWhatTheSinkThrows) {
  auto input = text::TextReader::FromBytes("<ndm><omm/><omm/><omm/></ndm>");
  testing::RecordingOmmSink sink;
  sink.on_take = [&](const OmmSet&) {
    if (sink.sets.size() == 1) sink.FailBadData("omm 2: NORAD_CAT_ID is missing");
  };
  try {
    ReadOmmXml(*input, sink);
    ADD_FAILURE() << "the sink's failure was lost";
  } catch (const testing::BadOmmData& failure) {
    EXPECT_EQ(failure.what, "omm 2: NORAD_CAT_ID is missing");
  }
  EXPECT_EQ(sink.sets.size(), 1u);
}

// A large document streams: when each message is taken, no more than a
// chunk or two past it has been read.
TEST(OmmXmlReaderTest, ReadsALargeDocumentAsItStreams) {
  std::string xml = kNdmStart;
  std::vector<std::size_t> ends;
  for (int i = 0; i < 30000; ++i) {
    xml += Omm("OBJECT " + std::to_string(i), std::to_string(i));
    ends.push_back(xml.size());
  }
  xml += "</ndm>\n";
  EXPECT_LT(testing::MostBytesReadAhead(ReadOmmXml, xml, ends), 64u * 1024);
}

}  // namespace
}  // namespace solvarra::readers
