/*
 * Checks the fixed-capacity ShortString and the functions that trim, search, cut and format text.
 * The string tests sweep lengths, byte values and ways of construction, because the short copies
 * and block reads depend on exact boundaries. The function tests run tables of cases, and the
 * search is also compared with the standard library's find over random texts. Functions that
 * change their argument get a fresh ShortString for each case, so no result leaks into the next.
 * Positions are one-based throughout, which leaves 0 free to mean not found.
 */
#include "text/text_operations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>

namespace solvarra::text {
namespace {

TEST(ShortStringTest, KeepsTheFirst80Characters) {
  ShortString text(std::string(100, 'x'));
  EXPECT_EQ(text.size(), 80u);
  text.Assign("ab");
  // Only 78 of the 90 characters fit after "ab"; the excess is dropped without an error, and
  // PushBack on the full string likewise changes nothing.
  text.Append(std::string(90, 'c'));
  EXPECT_EQ(text.view(), "ab" + std::string(78, 'c'));
  text.PushBack('d');
  EXPECT_EQ(text.size(), 80u);
}

// Appends of every length from 0 to 20 after every length of text already
// held: the short ones are copied in overlapping moves.
TEST(ShortStringTest, AppendKeepsEveryCharacterOfEveryLength) {
  const std::string source = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Steps of 7 start the appended part at varied offsets within a block. With 70 held, counts 11
  // to 20 run past the capacity, so just 10 characters of the source are expected.
  for (std::size_t held = 0; held <= 70; held += 7) {
    for (std::size_t count = 0; count <= 20; ++count) {
      // Every place starts as '#', so a character not copied shows.
      ShortString text(std::string(80, '#'));
      text.Truncate(0);
      text.Append(std::string(held, '-'));
      text.Append(std::string_view(source).substr(0, count));
      std::string expected = (std::string(held, '-') + source.substr(0, count)).substr(0, 80);
      ASSERT_EQ(text.view(), expected) << held << " held, " << count << " appended";
    }
  }
}

// Bytes of every value, at places across the first 48 (the rest "x", above
// every limit), against a plain look at each byte; bytes past the length
// asked for never count.
TEST(ShortStringTest, HasByteBelowSeesOnlyTheCharactersAskedFor) {
  // With limit 1 only a zero byte counts as below.
  for (std::uint8_t limit :
       {std::uint8_t{1}, std::uint8_t{14}, std::uint8_t{32}, std::uint8_t{100}}) {
    for (int value = 0; value < 256; ++value) {
      // These places are the first or last bytes of 8- and 16-byte blocks, where a block-wise scan
      // is most likely to miss a byte or count one too many.
      for (std::size_t place : std::initializer_list<std::size_t>{0, 7, 15, 16, 31, 39, 47}) {
        ShortString text(std::string(48, 'x'));
        text[place] = static_cast<char>(value);
        // Lengths place and place + 1 differ by just the planted byte: at place 15, length 15 must
        // miss it and length 16 must see it.
        for (std::size_t length : {std::size_t{0}, place, place + 1, std::size_t{48}}) {
          // The value is compared as unsigned, so byte 200 is not below 100 even where char is
          // signed and would hold it as a negative number.
          bool expected = place < length && value < limit;
          ASSERT_EQ(text.HasByteBelow(length, limit), expected)
              << "limit " << int(limit) << " value " << value << " at " << place << " of "
              << length;
        }
      }
    }
  }
}

// PrefixWord and HasByteBelow read whole blocks of the storage, past the
// text: a string made in memory that held other bytes has zeros there until
// they are written, whichever way it was made.
TEST(ShortStringTest, StoragePastTheTextIsZeroUntilWritten) {
  struct Case {
    const char* made_as;
    ShortString* (*make)(void* memory);
    std::size_t size;
  };
  const Case cases[] = {
      {"default", [](void* memory) { return new (memory) ShortString; }, 0},
      {"view", [](void* memory) { return new (memory) ShortString(std::string_view("ab")); }, 2},
      {"pointer", [](void* memory) { return new (memory) ShortString("abc"); }, 3},
      {"appended",
       [](void* memory) {
         auto* text = new (memory) ShortString;
         text->Append("abcd");
         text->PushBack('e');
         return text;
       },
       5},
  };
  for (const Case& c : cases) {
    alignas(ShortString) unsigned char memory[sizeof(ShortString)];
    std::memset(memory, 0xFF, sizeof memory);
    // Without this barrier the compiler may drop the memset as a dead store, since a new object
    // then begins its life in the same memory, and the test would no longer start from non-zero
    // bytes.
    asm volatile("" : : "r"(memory) : "memory");  // the 0xFF bytes are stored
    ShortString* text = c.make(memory);
    ASSERT_EQ(text->size(), c.size) << c.made_as;
    for (std::size_t i = c.size; i < kShortStringCapacity; ++i) {
      ASSERT_EQ((*text)[i], '\0') << c.made_as << ", byte " << i;
    }
    // Placement new has no matching delete here: the array owns the storage, so the destructor is
    // called by hand.
    text->~ShortString();
  }
}

TEST(TrimTest, OnlyBlanksAreTrimmed) {
  struct Case {
    const char* text;
    const char* leading;
    const char* trailing;
  };
  // Only the space character is a blank. A tab or period stays and also shields the blanks behind
  // it, so "\ta " keeps its front and loses just the last space.
  const Case cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"  a b  ", "a b  ", "  a b"},
      {"\ta ", "\ta ", "\ta"},
      {" a\t", "a\t", " a\t"},
      {". ", ". ", "."},
      {" .", ".", " ."},
  };
  for (const Case& c : cases) {
    ShortString leading(c.text), trailing(c.text);
    TrimLeadingBlanks(leading);
    TrimTrailingBlanks(trailing);
    EXPECT_EQ(leading, c.leading) << '"' << c.text << '"';
    EXPECT_EQ(trailing, c.trailing) << '"' << c.text << '"';
  }
}

TEST(FindTextTest, GivesTheFirstPositionOrZero) {
  EXPECT_EQ(FindText("b", "abcb"), 2u);
  EXPECT_EQ(FindText("abc", "abc"), 1u);
  EXPECT_EQ(FindText("Inclination: ", "Inclination:26.1"), 0u);
  EXPECT_EQ(FindText("abcd", "abc"), 0u);
  EXPECT_EQ(FindText("A", "abc"), 0u);  // case-sensitive
}

TEST(FindTextTest, AgreesWithAPlainSearchOverRandomTexts) {
  // A small alphabet with high and control bytes makes near matches common.
  const std::string alphabet = "SaS:\x80\xd3\x01 ";
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(20261222);
  auto random_text = [&](std::size_t max_length) {
    std::string text(random() % (max_length + 1), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text = random_text(80), pattern = random_text(4);
    // An empty pattern is left out, so this comparison sets no rule for its result.
    if (pattern.empty()) continue;
    std::size_t found = std::string_view(text).find(pattern);
    // Find counts from 0 and FindText from 1: a match at index 0 must give 1, and npos must give
    // 0.
    EXPECT_EQ(FindText(pattern, text), found == std::string_view::npos ? 0 : found + 1)
        << "pattern '" << pattern << "' in '" << text << "'";
  }
}

// When the pattern is missing, one character less than its length is removed from the front. This
// still strips a label that lacks its final blank, but it also eats unrelated text, as "short"
// shows.
TEST(DeleteFirstOccurrenceTest, RemovesTheLabelOrTheFirstLengthLessOneCharacters) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"Catalog number: ", "Catalog number: 14129", "14129"},
      {"Catalog number: ", "xx Catalog number: 14129", "xx 14129"},
      {"Catalog number: ", "Catalog number:14129 rest", "14129 rest"},  // 15 characters go
      {"Catalog number: ", "short", ""},
      {"Satellite: ", "Satellite: Satellite: AO-10", "Satellite: AO-10"},
      {" ", "abc", "abc"},  // a one-character pattern that is missing changes nothing
  };
  for (const Case& c : cases) {
    ShortString text(c.text);
    DeleteFirstOccurrence(c.pattern, text);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(KeepThroughFirstOccurrenceTest, KeepsThroughTheFirstCharacterOfTheMatch) {
  struct Case {
    const char* text;
    const char* result;
  };
  // The blank in "26.1346 deg" is character 8, so 8 characters stay, the blank included. Without a
  // match the text is emptied, not left as it was.
  const Case cases[] = {
      {"26.1346 deg", "26.1346 "},
      {"26.1346   ", "26.1346 "},
      {"26.1346", ""},
      {" x", " "},
  };
  for (const Case& c : cases) {
    ShortString text(c.text);
    KeepThroughFirstOccurrence(" ", text);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(CutTextTest, TakesWhatExistsOfTheRange) {
  struct Case {
    const char* text;
    int start;
    int count;
    const char* result;
  };
  // A start below 1 is treated as 1 without shortening the count, so -3 with count 2 still gives
  // "ab". A count past the end stops at the end, and a negative count or a start past the end
  // gives an empty text.
  const Case cases[] = {
      {"abc", 5, 3, ""},      {"abcdef", 2, 3, "bcd"}, {"abcdef", 4, 10, "def"},
      {"abcdef", 0, 2, "ab"}, {"abcdef", -3, 2, "ab"}, {"abcdef", 2, -1, ""},
      {"abc", 4, 1, ""},      {"", 1, 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutText(c.text, c.start, c.count), c.result) << c.text << " " << c.start;
  }
}

TEST(CountTextTest, SetsTheThousandsApart) {
  // Groups of three are formed from the right, and those after the first comma keep their zeros:
  // 1204 splits into 1 and 204.
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "0"},        {999, "999"},      {1000, "1,000"},
      {1204, "1,204"}, {31590, "31,590"}, {1234567, "1,234,567"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(CountText(count), text);
}

}  // namespace
}  // namespace solvarra::text
