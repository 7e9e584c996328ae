#include "text/line_marks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

namespace solvarra::text {
namespace {

LineMarks EachByteMarks(const char* bytes, char separator) {
  LineMarks marks;
  for (unsigned i = 0; i < 64; ++i) {
    if (bytes[i] == '\n') marks.line_feeds |= std::uint64_t{1} << i;
    if (bytes[i] == '\r') marks.returns |= std::uint64_t{1} << i;
    if (bytes[i] == separator) marks.separators |= std::uint64_t{1} << i;
    if (bytes[i] == 26) marks.ctrl_z = true;
  }
  return marks;
}

#if SOLVARRA_WIDE_COMPARES
// Called through a function built for the processor's 64-byte compares,
// asked only where the processor has them.
SOLVARRA_WIDE_COMPARES_TARGET LineMarks AvxMarks(const char* bytes, char separator) {
  return avx512::LineMarks64(bytes, separator);
}
#endif

void ExpectSame(const LineMarks& found, const LineMarks& expected) {
  ASSERT_EQ(found.line_feeds, expected.line_feeds);
  ASSERT_EQ(found.returns, expected.returns);
  ASSERT_EQ(found.separators, expected.separators);
  ASSERT_EQ(found.ctrl_z, expected.ctrl_z);
}

// The build's marks, the 64-byte compares where the processor has them,
// and the plain twin against a look at each byte: blocks of any bytes, and
// of the few that lines are made of, so that every mark falls at every
// place, the first and the last byte of a block included.
TEST(LineMarksTest, BothTwinsMarkEachLineEndAndSeparatorWhereTheyStand) {
  std::mt19937 random(64);
  const char kLineBytes[] = {'\n', '\r', '=', ' ', 'A', 26, '\t', '\xff'};
  std::array<char, 64> block;
  for (int round = 0; round < 4000; ++round) {
    for (char& c : block) {
      c = round % 2 ? kLineBytes[random() % sizeof kLineBytes] : static_cast<char>(random());
    }
    if (round % 8 == 3) block.fill('x');  // a block of none
    char separator = round % 3 ? '=' : static_cast<char>(random());
    LineMarks expected = EachByteMarks(block.data(), separator);
    ExpectSame(LineMarks64(block.data(), separator), expected);
    ExpectSame(plain::LineMarks64(block.data(), separator), expected);
#if SOLVARRA_WIDE_COMPARES
    if (avx512::Usable()) ExpectSame(AvxMarks(block.data(), separator), expected);
#endif
  }
}

}  // namespace
}  // namespace solvarra::text
