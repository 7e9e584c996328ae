#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/trickle_source.h"
#include "text/text_file.h"

namespace solvarra::text {
namespace {

using testing::TrickleSource;

// What looking ahead read is read again, however far it went: within one
// chunk, across many, to the end of the input, from a reader already part
// way in.
TEST(LookAheadTest, TheLinesReadAheadAreReadAgain) {
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    lines.push_back("line " + std::to_string(i) + std::string(i % 70, 'x'));
    bytes += lines.back() + (i % 3 == 0 ? "\r\n" : "\n");
  }
  for (std::size_t per_read : {std::size_t{7}, std::size_t{5000}, std::size_t{1 << 20}}) {
    for (std::size_t skipped : {std::size_t{0}, std::size_t{10}}) {
      for (std::size_t ahead : {std::size_t{1}, std::size_t{600}, lines.size() + 5}) {
        SCOPED_TRACE(std::to_string(per_read) + " " + std::to_string(skipped) + " " +
                     std::to_string(ahead));
        TextReader reader(std::make_unique<TrickleSource>(bytes, per_read), "pipe");
        for (std::size_t i = 0; i < skipped; ++i) reader.ReadLine();
        reader.BeginLookAhead();
        for (std::size_t i = 0; i < ahead; ++i) reader.ReadLine();
        reader.EndLookAhead();
        std::vector<std::string> read;
        while (!reader.AtEnd()) read.push_back(reader.ReadLine().str());
        EXPECT_TRUE(read == std::vector<std::string>(lines.begin() + skipped, lines.end()));
      }
    }
  }
}

// A look-ahead with a limit reads no further once about that many bytes are
// kept, however long the line, and the reading after it goes on to the end.
TEST(LookAheadTest, ALimitedLookAheadStopsReadingAtItsLimit) {
  std::string bytes(300 * 1024, 'x');  // one line, far longer than the limit
  bytes += "\nlast\n";
  TextReader reader(std::make_unique<TrickleSource>(bytes, 4096), "pipe");
  reader.BeginLookAhead(64 * 1024);
  std::size_t lines = 0;
  while (!reader.AtEnd()) {
    reader.ReadLine();
    ++lines;
  }
  EXPECT_EQ(lines, 1u);  // the long line, cut where the limit stopped it
  reader.EndLookAhead();
  std::vector<std::string> read;
  while (!reader.AtEnd()) read.push_back(reader.ReadLine().str());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read.back(), "last");
}

// The raw bytes come whole after a look-ahead went back: long lines uncut,
// Ctrl-Z and line ends as they stand, a line read first left out.
TEST(LookAheadTest, TakenBytesAreTheInputAsItStands) {
  std::string bytes = "first\r\n" + std::string(200, 'y') + "\x1a\r\nz";
  for (std::size_t per_read : {std::size_t{3}, std::size_t{1 << 20}}) {
    TextReader reader(std::make_unique<TrickleSource>(bytes, per_read), "pipe");
    reader.ReadLine();
    reader.BeginLookAhead();
    reader.ReadLine();
    reader.EndLookAhead();
    std::string taken;
    for (std::string_view chunk = reader.TakeBytes(); !chunk.empty(); chunk = reader.TakeBytes()) {
      taken += chunk;
    }
    EXPECT_EQ(taken, bytes.substr(7));
  }
}

// Lines of blanks and tabs go, whatever the reads' edges; the first line
// with other text stays whole, its leading blanks with it.
TEST(LookAheadTest, BlankLinesArePassedOverUpToTheFirstLineOfText) {
  std::string blank = "  \r\n\t \n\r\n\n   \r";
  std::string long_blank(100000, ' ');  // longer than a look-ahead of a line may keep
  const std::vector<std::pair<std::string, std::string>> cases = {
      {blank + "  1 25544\r\nnext", "  1 25544"},
      {blank + blank + "ISS\r\n", "ISS"},
      {"ISS\r\n", "ISS"},
      {blank + "\x1aISS", ""},
      {blank, ""},
      {blank + "   ", ""},
      {long_blank + "\r\nISS\r\n", std::string(80, ' ')},  // let be: it is read and dropped
  };
  for (std::size_t per_read : {std::size_t{1}, std::size_t{3}, std::size_t{1 << 20}}) {
    for (const auto& [bytes, first] : cases) {
      SCOPED_TRACE(std::to_string(per_read) + " " + bytes.substr(0, 40));
      TextReader reader(std::make_unique<TrickleSource>(bytes, per_read), "pipe");
      reader.SkipBlankLines();
      EXPECT_EQ(reader.ReadLine().str(), first);
    }
  }
}

TEST(LookAheadTest, AFullLookAheadIsToldFromTheInputsEnd) {
  TextReader reader(std::make_unique<TrickleSource>(std::string(5000, 'x'), 100), "pipe");
  reader.BeginLookAhead(1000);
  while (!reader.AtEnd()) reader.ReadLine();
  EXPECT_TRUE(reader.LookAheadFull());
  reader.EndLookAhead();
  TextReader short_input(std::make_unique<TrickleSource>(std::string(500, 'x'), 100), "pipe");
  short_input.BeginLookAhead(1000);
  while (!short_input.AtEnd()) short_input.ReadLine();
  EXPECT_FALSE(short_input.LookAheadFull());
}

// The number of the line read last, however the reads cut the line ends,
// after blank lines passed over and after a look-ahead went back; none once
// lines were passed over uncounted.
TEST(LookAheadTest, TheLinesReadAreCountedThroughEveryWayOfTakingThem) {
  std::string bytes = "\r\n\r\r\n \nfirst\r\nsecond\rthird\nfourth\r\nSatellite: x\r\n";
  for (std::size_t per_read : {std::size_t{1}, std::size_t{2}, std::size_t{1 << 20}}) {
    SCOPED_TRACE(per_read);
    TextReader reader(std::make_unique<testing::TrickleSource>(bytes, per_read), "pipe");
    reader.SkipBlankLines();
    EXPECT_EQ(reader.LinesRead(), 4u);
    reader.BeginLookAhead();
    reader.ReadLine();
    reader.ReadLine();
    EXPECT_EQ(reader.LinesRead(), 6u);
    reader.EndLookAhead();
    EXPECT_EQ(reader.LinesRead(), 4u);
    EXPECT_EQ(reader.ReadLine(), "first");
    reader.ReadLine();
    EXPECT_EQ(reader.ReadLine(), "third");
    EXPECT_EQ(reader.LinesRead(), 7u);
    reader.SkipLinesWithout("Satellite: ");
    EXPECT_EQ(reader.LinesRead(), std::nullopt);
  }
}

}  // namespace
}  // namespace solvarra::text
