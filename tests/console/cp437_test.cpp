/*
 * Checks the code page 437 table in two ways: each of the 256 bytes is appended as UTF-8 and
 * decoded again to be compared with its code point, and a few code points are compared with fixed
 * values, since the first check alone would accept a wrong table entry.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace solvarra::console {
namespace {

// Decodes one UTF-8 sequence of one to three bytes; 0xFFFFFFFF when the
// bytes are not exactly one well-formed sequence.
char32_t DecodeUtf8(const std::string& bytes) {
  constexpr char32_t kInvalid = 0xFFFFFFFF;
  if (bytes.empty()) return kInvalid;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t length = byte(0) < 0x80          ? 1
                       : (byte(0) >> 5) == 0x6 ? 2
                       : (byte(0) >> 4) == 0xE ? 3
                                               : 0;
  if (length == 0 || bytes.size() != length) return kInvalid;
  char32_t code = length == 1 ? byte(0) : length == 2 ? (byte(0) & 0x1F) : (byte(0) & 0x0F);
  // Each further byte adds six bits: E2 98 BA starts as 2, becomes 0x98 and ends as 0x263A.
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) >> 6) != 0x2) return kInvalid;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  return code;
}

TEST(Cp437Test, EveryByteIsAppendedAsTheUtf8OfItsGlyph) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int value = 0; value < 256; ++value) {
    auto byte = static_cast<std::uint8_t>(value);
    // The leading "x" shows that the glyph is added after existing text.
    std::string out = "x";
    AppendCp437Glyph(byte, out);
    EXPECT_EQ(DecodeUtf8(out.substr(1)), Cp437CodePoint(byte)) << "byte " << value;
  }
}

TEST(Cp437Test, GlyphsOfEachKind) {
  struct Case {
    std::uint8_t byte;
    char32_t code;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x1F, U'\u25BC'}, {'A', U'A'},
      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9B, U'\u00A2'},
      {0xB0, U'\u2591'}, {0xE0, U'\u03B1'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437CodePoint(c.byte), c.code) << int{c.byte};
}

}  // namespace
}  // namespace solvarra::console
