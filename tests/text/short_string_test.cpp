#include "text/short_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

namespace solvarra::text {
namespace {

// The block stores are held against Assign and the byte by byte blanking on
// every length up to past the 80 kept, each text at the very end of its own
// allocation (so a read past it shows under AddressSanitizer), its bytes
// taking every value, into a string that held a longer text before.
TEST(ShortStringTest, BlockStoresKeepWhatTheByteByByteAssignKeeps) {
  std::mt19937 random(80);
  for (std::size_t length = 0; length <= 100; ++length) {
    for (int round = 0; round < 40; ++round) {
      std::unique_ptr<char[]> bytes(new char[length]);
      for (std::size_t at = 0; at < length; ++at) {
        bytes[at] = static_cast<char>(round % 4 == 0 ? "A \x1f\x7f\t\x80"[random() % 6] : random());
      }
      std::string_view text(bytes.get(), length);
      ShortString expected(text);

      std::string blanked(expected.view());
      for (char& c : blanked) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
      }
      ShortString chosen(std::string(90, '\n'));
      chosen.AssignControlsBlanked(text);
      ShortString plain(std::string(90, '\n'));
      plain.BlankControls(text);
      ASSERT_EQ(chosen, blanked) << length;
      ASSERT_EQ(plain, blanked) << length;

      // Followed by bytes of every value up to the end of its last block,
      // the allocation's end: they are read, never taken.
      std::size_t blocks_end = std::max(length, (std::min<std::size_t>(length, 80) + 15) / 16 * 16);
      std::unique_ptr<char[]> followed_bytes(new char[blocks_end]);
      std::copy_n(bytes.get(), length, followed_bytes.get());
      for (std::size_t at = length; at < blocks_end; ++at) {
        followed_bytes[at] = static_cast<char>(random());
      }
      ShortString followed(std::string(90, '\n'));
      followed.AssignControlsBlankedFollowed(std::string_view(followed_bytes.get(), length));
      ASSERT_EQ(followed, blanked) << length;
    }
  }
}

TEST(ShortStringTest, WordAssignKeepsItsCharactersInOrderAsPrefixWordReadsThem) {
  ShortString key;
  key.AssignWord(0x3434353532ULL, 5);  // "25544"
  EXPECT_EQ(key, "25544");
  EXPECT_EQ(key.PrefixWord(5), ShortString("25544").PrefixWord(5));
}

}  // namespace
}  // namespace solvarra::text
