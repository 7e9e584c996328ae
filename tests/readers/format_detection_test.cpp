/*
 * Runs DetectInputFormat over readers built from byte strings and compares the format it reports
 * with the expected one. One test checks which element set decides and that the reader still
 * begins at the same line afterwards. The other checks how far into a long input the search goes
 * before it gives up.
 */
#include "readers/format_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/session_files.h"
#include "support/trickle_source.h"
#include "text/byte_source.h"
#include "text/text_file.h"

namespace solvarra::readers {
namespace {

const std::string kExamples = SOLVARRA_EXAMPLES;

// Leaves out the NASA encoding that FoundFormat also carries, so the cases compare formats alone.
std::optional<InputFormat> FormatFound(text::TextReader& input) {
  std::optional<FoundFormat> found = DetectInputFormat(input);
  if (!found) return std::nullopt;
  return found->format;
}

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
    EXPECT_EQ(FormatFound(*reader), c.format);
    auto again = text::TextReader::FromBytes(c.bytes);
    EXPECT_EQ(reader->ReadLine(), again->ReadLine());  // the reader starts where it was
  }
}

// A mail that carries the bulletin after a long preamble is still told; a
// stream that holds no set within the first 256 KiB is read no further.
TEST(FormatDetectionTest, TheFirstSetIsLookedForWithinTheFirst256KiB) {
  constexpr std::size_t kLimit = 256 * 1024;
  // Past 114 KiB the bulletin starts beyond the first 65,536 bytes but well inside the 262,144
  // that are searched.
  std::string preamble;
  while (preamble.size() < 114 * 1024) preamble += "Received: from relay.example.org by mail\r\n";
  std::string amsat = testing::ReadFile(kExamples + "/amsat.txt");
  auto mail = std::make_unique<testing::TrickleSource>(preamble + amsat, 65536);
  text::TextReader mail_reader(std::move(mail), "mail");
  EXPECT_EQ(FormatFound(mail_reader), InputFormat::kAmsat);

  // A real bulletin follows this 1 MiB of junk, so nullopt means that the search stopped early.
  std::string junk;
  while (junk.size() < 4 * kLimit) junk += "no element sets in this line\r\n";
  auto source = std::make_unique<testing::TrickleSource>(junk + amsat, 65536);
  // Bound before the move, which leaves source null.
  testing::TrickleSource& counted = *source;
  text::TextReader reader(std::move(source), "junk");
  EXPECT_EQ(FormatFound(reader), std::nullopt);
  EXPECT_LE(counted.given(), kLimit);
}

}  // namespace
}  // namespace solvarra::readers
