/*
 * Checks the two steps that build a temporary name: a prefix made from the output's name within a
 * length limit, then six characters appended from numbers the caller supplies, in narrow and wide
 * strings.
 */
#include "text/temporary_name.h"

#include <gtest/gtest.h>

#include <string>

namespace solvarra::text {
namespace {

TEST(TemporaryNameTest, TheNameIsTheOutputsHiddenAndCutSoThatItFitsOneEntry) {
  EXPECT_EQ(TemporaryNamePrefix<char>("KEPC.NEW", 255), ".KEPC.NEW.");
  EXPECT_EQ(TemporaryNamePrefix<wchar_t>(L"\u00E9.new", 255), L".\u00E9.new.");
  // With its six characters the name takes the whole entry, and no more.
  const std::string long_name(300, 'n');
  for (std::size_t most : {std::size_t{255}, std::size_t{20}}) {
    std::string prefix = TemporaryNamePrefix<char>(long_name, most);
    EXPECT_EQ(prefix.size() + kTemporaryNameRandomCharacters, most);
    // Two dots and the six characters take 8, so a limit of 20 keeps 12 of the 300.
    EXPECT_EQ(prefix, "." + std::string(most - 8, 'n') + ".");
  }
  // The longest name kept whole: 247 + 8 = 255.
  std::string just_fits(247, 'n');
  EXPECT_EQ(TemporaryNamePrefix<char>(just_fits, 255), "." + just_fits + ".");
}

TEST(TemporaryNameTest, EachOfTheSixCharactersIsALetterOrDigitDrawnByOneCall) {
  // Numbers count modulo 62 through A-Z, a-z, 0-9: 60 and 61 give 8 and 9, 62 wraps to A, as does
  // 310.
  const std::pair<unsigned, const char*> cases[] = {
      {0, "ABCDEF"}, {26, "abcdef"}, {56, "456789"}, {60, "89ABCD"}, {62 * 5, "ABCDEF"},
  };
  for (const auto& [first, expected] : cases) {
    unsigned next = first;
    auto counting = [&next] { return next++; };
    std::string name = ".KEPC.NEW.";
    AppendTemporaryNameCharacters(name, counting);
    EXPECT_EQ(name, ".KEPC.NEW." + std::string(expected)) << first;
    // No number drawn is discarded and drawn again.
    EXPECT_EQ(next, first + 6);
  }
  std::wstring wide = L".x.";
  unsigned next = 0;
  auto counting = [&next] { return next++; };
  AppendTemporaryNameCharacters(wide, counting);
  EXPECT_EQ(wide, L".x.ABCDEF");
}

}  // namespace
}  // namespace solvarra::text
