/*
 * Feeds bytes singly to a counter and checks the line number it reaches, which starts at 1 by
 * default.
 */
#include "text/line_end_counter.h"

#include <gtest/gtest.h>

#include <string_view>

namespace solvarra::text {
namespace {

TEST(LineEndCounterTest, CrLfAndCrLfEachEndOneLine) {
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {"", 1},     {"a", 1},      {"\n", 2},   {"\r", 2},       {"\r\n", 2},
      {"\n\r", 3}, {"\r\r\n", 3}, {"\n\n", 3}, {"a\r\nb\n", 3}, {"a\rb\r\nc\n", 4},
  };
  for (const auto& [bytes, line] : cases) {
    // Starts with 10 lines already counted, so no bytes give 11 and CR CR LF gives 13.
    LineEndCounter lines(10);
    for (char c : bytes) lines.Take(c);
    EXPECT_EQ(lines.Line(), 10 + line) << bytes;
  }
}

TEST(LineEndCounterTest, AByteBetweenTheCrAndTheLfMakesTwoLineEnds) {
  LineEndCounter lines;
  lines.Take('\r');
  // Without this call the LF would complete the CR's line end and Line() would give 2.
  lines.Interrupt();  // a byte the caller did not hand on
  lines.Take('\n');
  EXPECT_EQ(lines.Line(), 3u);
  lines.CountEnd();
  EXPECT_EQ(lines.Line(), 4u);
}

}  // namespace
}  // namespace solvarra::text
