#include "readers/catalog_number.h"

#include <gtest/gtest.h>

namespace solvarra::readers {
namespace {

TEST(CatalogNumberTest, FiveCharactersUpToZ9999AndNonePastIt) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "00000"},      {5, "00005"},      {25544, "25544"},  {99999, "99999"},
      {100000, "A0000"}, {100001, "A0001"}, {179999, "H9999"}, {180000, "J0000"},
      {229999, "N9999"}, {230000, "P0000"}, {339999, "Z9999"},
  };
  for (const auto& [number, text] : cases) {
    SCOPED_TRACE(number);
    EXPECT_EQ(FiveCharacterCatalog(number), std::optional<std::string>(text));
  }
  EXPECT_EQ(FiveCharacterCatalog(340000), std::nullopt);
  EXPECT_EQ(FiveCharacterCatalog(999999), std::nullopt);
}

TEST(CatalogNumberTest, OnlySixDigitsInTheAlpha5RangeTakeItsForm) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"100000", "A0000"},       {"100001", "A0001"},      {"339999", "Z9999"},
      {"340000", std::nullopt},  {"099999", std::nullopt}, {"25544", std::nullopt},
      {"1000010", std::nullopt}, {"10000A", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [digits, form] : cases) {
    SCOPED_TRACE(digits);
    EXPECT_EQ(Alpha5OfSixDigits(digits), form);
  }
}

TEST(CatalogNumberTest, NumbersPastZ9999AreToldFromTheirDigits) {
  for (const char* digits : {"340000", "340001", "999999", "1000000", "0340000"}) {
    EXPECT_TRUE(IsPastAlpha5(digits)) << digits;
  }
  for (const char* digits : {"339999", "100001", "25544", "0", "", "34000a", " 340000"}) {
    EXPECT_FALSE(IsPastAlpha5(digits)) << digits;
  }
}

}  // namespace
}  // namespace solvarra::readers
