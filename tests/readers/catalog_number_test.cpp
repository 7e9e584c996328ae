/*
 * Checks the conversions between a catalog number and its five-character form, each against a
 * reference the earlier tests have pinned. Hand-written tables fix number to text and text to
 * reading; the full sweep then takes FiveCharacterCatalog as its measure, and the short reading is
 * measured by ReadCatalogNumber. A failure in an early test therefore puts the later ones in
 * doubt, so look at the first one to fail.
 */
#include "readers/catalog_number.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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

TEST(CatalogNumberTest, DigitsReadAsTheirNumberWhateverTheirLeadingZeros) {
  using Form = CatalogReading::Form;
  struct Case {
    const char* text;
    Form form;
    const char* five;
  };
  // Value decides, not length: sixteen characters ending in 339999 still fit, while 340000 does
  // not. The long row of nines exceeds 64 bits, so a sum that wrapped could pass for a small
  // number. A0001 is a valid result but not digits, so it is refused as input.
  const Case cases[] = {
      {"25544", Form::kFiveCharacters, "25544"},  // a plain five-digit text is itself
      {"07530", Form::kFiveCharacters, "07530"},
      {"00000", Form::kFiveCharacters, "00000"},
      {"7530", Form::kFiveCharacters, "07530"},
      {"5", Form::kFiveCharacters, "00005"},
      {"0", Form::kFiveCharacters, "00000"},
      {"753a", Form::kNotDigits, ""},
      {"025544", Form::kFiveCharacters, "25544"},
      {"100000", Form::kFiveCharacters, "A0000"},
      {"100001", Form::kFiveCharacters, "A0001"},
      {"0100001", Form::kFiveCharacters, "A0001"},
      {"0000000000339999", Form::kFiveCharacters, "Z9999"},
      {"340000", Form::kPastZ9999, ""},
      {"0340000", Form::kPastZ9999, ""},
      {"1000000", Form::kPastZ9999, ""},
      {"99999999999999999999999", Form::kPastZ9999, ""},
      {"", Form::kNotDigits, ""},
      {" 25544", Form::kNotDigits, ""},
      {"25544 ", Form::kNotDigits, ""},
      {"A0001", Form::kNotDigits, ""},
      {"-5", Form::kNotDigits, ""},
      {"34000a", Form::kNotDigits, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CatalogReading reading = ReadCatalogNumber(c.text);
    EXPECT_EQ(reading.form, c.form);
    // The empty third column of the other rows is a filler and is not compared.
    if (c.form == Form::kFiveCharacters) {
      EXPECT_EQ(reading.FiveView(), c.five);
    }
  }
}

TEST(CatalogNumberTest, EveryNumberReadsAsItsFiveCharactersInEveryWidth) {
  for (std::uint32_t number = 0; number < kFirstNumberPastAlpha5; ++number) {
    std::string five = *FiveCharacterCatalog(number);
    std::string digits = std::to_string(number);
    // The width starts at the number's own length, so 100001 is read as 100001 and 0100001, and 5
    // in seven widths.
    for (std::size_t width = digits.size(); width <= 7; ++width) {
      std::string text = std::string(width - digits.size(), '0') + digits;
      CatalogReading reading = ReadCatalogNumber(text);
      ASSERT_EQ(reading.form, CatalogReading::Form::kFiveCharacters) << text;
      ASSERT_EQ(reading.FiveView(), five) << text;
    }
  }
}

// The word's five characters, or "" for no word.
std::string FiveOfWord(std::uint64_t word) {
  // Zero can mean no word because even 00000 packs to nonzero bytes, the character 0 being 0x30.
  if (word == 0) return "";
  std::string five;
  // The first character sits in the lowest byte: for 25544, shift 0 gives 2 and shift 8 gives 5.
  for (int at = 0; at < 5; ++at) five += static_cast<char>(word >> (8 * at));
  return five;
}

// What the short reading must give for `text`: the whole rule's five
// characters for one to five digits, nothing for every other text.
std::string ExpectedShortReading(const std::string& text) {
  CatalogReading reading = ReadCatalogNumber(text);
  // Five digits reach 99999 at most, so kPastZ9999 cannot occur here. Length counts as written:
  // 000001 has six characters and expects nothing.
  bool short_digits =
      !text.empty() && text.size() <= 5 && reading.form != CatalogReading::Form::kNotDigits;
  return short_digits ? std::string(reading.FiveView()) : "";
}

TEST(CatalogNumberTest, ShortReadingIsTheWholeRuleForOneToFiveDigitsAndNothingElse) {
  using namespace std::string_literals;
  // Slash and colon are the ASCII neighbours of 0 and 9. The literal with the NUL is split because
  // \034 would be one octal escape, and its s suffix keeps the characters after the NUL.
  const std::string cases[] = {
      "0",
      "7",
      "00",
      "0000",
      "00000",
      "99999",
      "25544",
      "7530",
      "100000",
      "A0001",
      "Z9999",
      "339999",
      "340000",
      "0099999",
      "000001",
      "1234567",
      "",
      " 25544",
      "2554 ",
      "+2554",
      "-2554",
      "+",
      "2a544",
      "/",
      ":",
      "9:",
      "0/",
      "\x80",
      "12\0"
      "34"s,
      "25544\n",
      "\t1",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FiveOfWord(ReadShortCatalogNumber(text)), ExpectedShortReading(text));
  }
  // Texts cut from longer ones, so that the bytes after each stand ready
  // to be read by mistake, and every byte value in every place.
  std::mt19937 random(30);
  // The length 19 is given because the last character is a NUL, where a plain C string would end.
  // Ten of the nineteen are digits, so accepted texts turn up too.
  const std::string alphabet = std::string("0123456789 +-A/:\x80\xff\0", 19);
  for (int round = 0; round < 20000; ++round) {
    std::string source(8, '0');
    for (char& c : source) c = alphabet[random() % alphabet.size()];
    // Lengths run from 0 to 6, one beyond each end of the accepted range.
    std::string text = source.substr(0, random() % 7);
    ASSERT_EQ(FiveOfWord(ReadShortCatalogNumber(text)), ExpectedShortReading(text)) << text;
  }
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t place = 0; place < 5; ++place) {
      std::string text = "12345";
      text[place] = static_cast<char>(byte);
      ASSERT_EQ(FiveOfWord(ReadShortCatalogNumber(text)), ExpectedShortReading(text)) << byte;
    }
  }
}

}  // namespace
}  // namespace solvarra::readers
