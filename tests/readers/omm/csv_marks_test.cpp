/*
 * Checks the functions that index the commas and line ends of a CSV text. IndexOf runs any one of
 * them over a text and copies the filled part of its buffers into a Found, so that results can be
 * compared. The first test holds the plain way to positions worked out by hand; the second then
 * uses it as the reference for the other two on random texts.
 */
#include "readers/omm/csv_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace solvarra::readers {
namespace {

struct Found {
  std::size_t stop;
  std::vector<std::uint32_t> marks, line_ends;
};

template <typename Index>
Found IndexOf(Index index_marks, const std::string& text) {
  // Room for a text in which every byte is a mark, and one more for the kLineEndBefore entry that
  // comes first.
  std::vector<std::uint32_t> marks(text.size() + 1 + kCsvMarksSlack);
  std::vector<std::uint32_t> line_ends(text.size() + kCsvMarksSlack);
  CsvMarks index{marks.data(), line_ends.data()};
  Found found{index_marks(text.data(), text.size(), index), {}, {}};
  found.marks.assign(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(index.mark_count));
  found.line_ends.assign(line_ends.begin(),
                         line_ends.begin() + static_cast<std::ptrdiff_t>(index.line_end_count));
  return found;
}

TEST(CsvMarksTest, EveryCommaAndLineEndIsMarkedUpToTheFirstQuoteOrCtrlZ) {
  for (char stop : {'"', '\x1a'}) {
    const Found found = IndexOf(plain::IndexCsvMarks, "a,b\r\n," + std::string(1, stop) + "c,d\n");
    EXPECT_EQ(found.stop, 6u);
    EXPECT_EQ(found.marks, (std::vector<std::uint32_t>{kLineEndBefore, 1, 3, 4, 5}));
    // Line ends are positions in marks, not in the text: marks[2] is 3, the CR, and marks[3] is 4,
    // the LF.
    EXPECT_EQ(found.line_ends, (std::vector<std::uint32_t>{2, 3}));
  }
}

// The block-wise ways find what a look at each byte finds, on texts of every
// length about the blocks' edges, dense and sparse in marks, with a quote, a
// Ctrl-Z or neither.
TEST(CsvMarksTest, TheBlockWiseWaysMarkWhatEachByteGives) {
  std::mt19937 random(6464);
  for (int round = 0; round < 3000; ++round) {
    const std::string alphabet = round % 3 == 0   ? ",\r\nx"
                                 : round % 3 == 1 ? "abcdefgh12,.\r\n"
                                                  : ",,,,\n";
    std::size_t length = random() % 400;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    // Rounds divisible by 8 get a Ctrl-Z, and the other multiples of 4 a quote.
    if (round % 4 == 0 && length > 0) text[random() % length] = round % 8 ? '"' : '\x1a';
    SCOPED_TRACE(::testing::PrintToString(text));
    const Found expected = IndexOf(plain::IndexCsvMarks, text);
    for (const Found& found : {IndexOf(IndexCsvMarks, text), IndexOf(sse2::IndexCsvMarks, text)}) {
      ASSERT_EQ(found.stop, expected.stop);
      ASSERT_EQ(found.marks, expected.marks);
      ASSERT_EQ(found.line_ends, expected.line_ends);
    }
  }
}

}  // namespace
}  // namespace solvarra::readers
