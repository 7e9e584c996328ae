/*
 * Feeds byte strings to DetectInputFormat through a TextReader and checks two results for each:
 * the format reported, or nullopt when the bytes show neither format, and that the reader still
 * delivers the same first line afterwards. The inputs join the two example files in both orders
 * and add small handmade fragments, so that the order of the sets and damaged beginnings are
 * covered too.
 */
#include "readers/format_detection.h"

#include <gtest/gtest.h>

#include "support/session.h"

namespace solvarra::readers {
namespace {

const std::string kExamples = SOLVARRA_EXAMPLES;

TEST(FormatDetectionTest, TheFirstElementSetDecidesAndIsReadAgain) {
  std::string nasa = testing::ReadFile(kExamples + "/nasa.txt");
  std::string amsat = testing::ReadFile(kExamples + "/amsat.txt");
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<InputFormat> format;
  };
  const std::vector<Case> cases = {
      {"the NASA example", nasa, InputFormat::kNasa},
      {"the AMSAT example", amsat, InputFormat::kAmsat},
      {"a mail header before the bulletin", "From: AMSAT\r\nSubject: keps\r\n\r\n" + amsat,
       InputFormat::kAmsat},
      {"the label anywhere in its line", "x  Satellite: AO-7\r\n", InputFormat::kAmsat},
      {"NASA sets before a bulletin", nasa + amsat, InputFormat::kNasa},
      {"a bulletin before NASA sets", amsat + nasa, InputFormat::kAmsat},
      {"LF line ends", "ISS\n1 25544U\n2 25544\n", InputFormat::kNasa},
      {"empty", "", std::nullopt},
      {"a web page", "<html>\r\n<body>Not found</body>\r\n</html>\r\n", std::nullopt},
      {"two-line sets without names", "1 25544U 98067A\r\n2 25544  51.6\r\n", std::nullopt},
      {"a name and line 1 only", "ISS\r\n1 25544U\r\nISS\r\n", std::nullopt},
      {"a Ctrl-Z before the set", "\x1aISS\r\n1 25544U\r\n2 25544\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reader = text::TextReader::FromBytes(c.bytes);
    EXPECT_EQ(DetectInputFormat(*reader), c.format);
    auto again = text::TextReader::FromBytes(c.bytes);
    // The second reader has never been through detection, so its first line is the expected one
    // even for empty input.
    EXPECT_EQ(reader->ReadLine(), again->ReadLine());  // the reader starts where it was
  }
}

}  // namespace
}  // namespace solvarra::readers
