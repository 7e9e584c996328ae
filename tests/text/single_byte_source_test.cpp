#include "text/single_byte_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>

#include "support/memory_file_system.h"
#include "text/text_file.h"

namespace solvarra::text {
namespace {

using testing::MemorySource;

// UTF-16 of an ASCII text, without a mark.
std::string Utf16(std::string_view ascii, bool little_endian) {
  std::string bytes;
  for (char c : ascii) bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  return bytes;
}

// The whole text the source gives when `bytes` come `per_read` at a time and
// are asked for `asked` at a time.
std::string TextOf(const std::string& bytes, std::size_t per_read, std::size_t asked,
                   std::optional<std::string> kind = std::nullopt) {
  SingleByteSource source(MemorySource::Of(bytes, per_read), "F", std::move(kind));
  std::string text;
  std::string buffer(asked, '\0');
  for (;;) {
    ReadResult got = source.Read(buffer.data(), asked);
    EXPECT_FALSE(got.error || got.interrupted);
    if (got.count == 0) return text;
    text.append(buffer, 0, got.count);
  }
}

// The refusal the source throws for `bytes`, or nothing.
std::optional<std::string> RefusalOf(const std::string& bytes,
                                     std::optional<std::string> kind = std::nullopt) {
  try {
    TextOf(bytes, 3, 16 * 1024, std::move(kind));
  } catch (const NotSingleByteText& refused) {
    return refused.message;
  }
  return std::nullopt;
}

TEST(SingleByteSourceTest, TextWithoutAMarkPassesAsItIs) {
  for (std::string bytes : {std::string(""), std::string("A"), std::string("\xFF"),
                            std::string("\xFE"), std::string("\xFF\xFF\xFE"),
                            std::string("ISS (ZARYA)\r\n1 25544U\r\n\xEF\xBB\xBF\x1a\0\0", 30)}) {
    for (std::size_t per_read : {1, 2, 5, 4096}) {
      for (std::size_t asked : {1, 3, 4096}) {
        SCOPED_TRACE(bytes + " " + std::to_string(per_read) + " " + std::to_string(asked));
        EXPECT_EQ(TextOf(bytes, per_read, asked), bytes);
      }
    }
  }
}

TEST(SingleByteSourceTest, Utf16WithItsMarkIsReadAsTheTextItHolds) {
  const std::string ascii = "ISS (ZARYA)\r\n1 25544U 98067A\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"little-endian ASCII", "\xFF\xFE" + Utf16(ascii, true), ascii},
      {"big-endian ASCII", "\xFE\xFF" + Utf16(ascii, false), ascii},
      {"the mark alone", "\xFF\xFE", ""},
      {"beyond ASCII in UTF-8", std::string("\xFF\xFE\xE9\x00\xAC\x20\x3D\xD8\x00\xDE", 10),
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // é € and a pair: U+1F600
      {"big-endian beyond ASCII", std::string("\xFE\xFF\x00\xE9\xD8\x3D\xDE\x00", 8),
       "\xC3\xA9\xF0\x9F\x98\x80"},
      {"half characters",
       std::string("\xFF\xFE\x00\xDC"
                   "A\x00\x3D\xD8"
                   "B\x00\x3D\xD8",
                   12),
       "?A?B?"},  // a lone second half, a first half before A, one at the end
      {"an odd last byte",
       std::string("\xFF\xFE"
                   "A\x00"
                   "B",
                   5),
       "A?"},
      {"Ctrl-Z and what follows it",
       std::string("\xFF\xFE"
                   "A\x00\x1a\x00\x00\x00",
                   8),
       std::string("A\x1a\0", 3)},
  };
  for (const Case& c : cases) {
    for (std::size_t per_read : {1, 2, 3, 4096}) {
      for (std::size_t asked : {1, 2, 4096}) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(per_read) + " " +
                     std::to_string(asked));
        EXPECT_EQ(TextOf(c.bytes, per_read, asked), c.text);
      }
    }
  }
}

// A UTF-8 mark opening element sets is no part of their text, however the
// reads cut it; a Keplerian or QTH file keeps its bytes, and a mark later
// on, or one cut short, is text as it stands.
TEST(SingleByteSourceTest, AUtf8MarkIsTakenOffTheElementSetsAlone) {
  struct Case {
    std::string bytes;
    std::optional<std::string> kind;
    std::string text;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF\r\nOSCAR 7\r\n", std::nullopt, "\r\nOSCAR 7\r\n"},
      {"\xEF\xBB\xBF", std::nullopt, ""},
      {"\xEF\xBB", std::nullopt, "\xEF\xBB"},
      {"\xEF\xBBx", std::nullopt, "\xEF\xBBx"},
      {"A\xEF\xBB\xBF", std::nullopt, "A\xEF\xBB\xBF"},
      {"\xEF\xBB\xBF"
       "AO-7\r\n",
       "a Keplerian file",
       "\xEF\xBB\xBF"
       "AO-7\r\n"},
  };
  for (const Case& c : cases) {
    for (std::size_t per_read : {1, 2, 4096}) {
      SCOPED_TRACE(c.bytes + " " + std::to_string(per_read));
      EXPECT_EQ(TextOf(c.bytes, per_read, 4096, c.kind), c.text);
    }
  }
}

// However the reads cut the bytes, into whatever pieces, the text is the
// same: the mark, a pair of surrogates and an odd byte may each stand across
// two reads.
TEST(SingleByteSourceTest, TheTextDoesNotDependOnWhereTheReadsEnd) {
  std::mt19937 random(20270103);
  // Code units of every kind: ASCII, beyond it, both halves of a pair.
  const char16_t units[] = {u'A', u'\r', u'\n', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xDC00, 0xFFFF};
  for (int trial = 0; trial < 300; ++trial) {
    bool little_endian = trial % 2 == 0;
    std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    std::size_t length = random() % 40;
    for (std::size_t i = 0; i < length; ++i) {
      char16_t unit = units[random() % std::size(units)];
      char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += little_endian ? std::string{low, high} : std::string{high, low};
    }
    if (random() % 4 == 0) bytes += 'x';  // an odd last byte
    SCOPED_TRACE(trial);
    std::string whole = TextOf(bytes, SIZE_MAX, 64 * 1024);
    EXPECT_EQ(TextOf(bytes, 1 + random() % 5, 1 + random() % 7), whole);
  }
}

TEST(SingleByteSourceTest, ANulByteBeforeTheTextEndsIsRefusedAndUtf16WhereAFileIsToBeText) {
  const std::string nul("\0", 1);
  const std::pair<std::string, std::optional<std::string>> elements[] = {
      {"ab" + nul + "c", "F holds a NUL byte: binary data, not text"},
      {Utf16("ISS", true), "F holds a NUL byte: binary data, not text"},  // no mark
      {"\xFF\xFE" + Utf16("A", true) + nul + nul, "F holds a NUL byte: binary data, not text"},
      {std::string(20000, 'x') + nul, "F holds a NUL byte: binary data, not text"},
      {"ab\x1a" + nul, std::nullopt},  // past the end of the text
      {"\xFF\xFE" + Utf16("AB", true), std::nullopt},
  };
  for (const auto& [bytes, refusal] : elements) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(RefusalOf(bytes), refusal);
  }
  const std::pair<std::string, std::optional<std::string>> keplerian[] = {
      {"\xFF\xFE" + Utf16("AO-7\r\n", true),
       "F is UTF-16 text, not a Keplerian file: save it as ANSI"},
      {"\xFE\xFF" + Utf16("AO-7\r\n", false),
       "F is UTF-16 text, not a Keplerian file: save it as ANSI"},
      {"AO-7\r\n" + nul, "F holds a NUL byte: binary data, not a Keplerian file"},
      {"AO-7\r\n\x1a" + nul, std::nullopt},
      {"\xFF"
       "AO-7\r\n",
       std::nullopt},
  };
  for (const auto& [bytes, refusal] : keplerian) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(RefusalOf(bytes, "a Keplerian file"), refusal);
  }
}

// A wait cut short by a signal, and a failed read, reach the reader as they
// came, before the form is known and after.
TEST(SingleByteSourceTest, ASignalOrAFailureOfTheReadPassesThrough) {
  class FailingOnce final : public MemorySource {
   public:
    FailingOnce(std::string bytes, int fail_at)
        : MemorySource(testing::PiecesOf(bytes, 1)), fail_at_(fail_at) {}
    ReadResult Read(char* buffer, std::size_t count) override {
      if (reads_++ == fail_at_) return {0, std::nullopt, true};
      return MemorySource::Read(buffer, count);
    }

   private:
    int fail_at_;
    int reads_ = 0;
  };
  for (int fail_at : {0, 1, 2, 3}) {
    SCOPED_TRACE(fail_at);
    SingleByteSource source(std::make_unique<FailingOnce>("\xFF\xFE" + Utf16("AB", true), fail_at),
                            "F");
    std::string text;
    char byte = 0;
    bool interrupted = false;
    for (int read = 0; read < 20; ++read) {
      ReadResult got = source.Read(&byte, 1);
      interrupted = interrupted || got.interrupted;
      text.append(&byte, got.count);
    }
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(text, "AB");
  }
}

}  // namespace
}  // namespace solvarra::text
