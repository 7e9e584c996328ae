#include "text/text_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "end/run_end.h"
#include "support/counting_observer.h"
#include "support/memory_file_system.h"

namespace solvarra::text {
namespace {

using testing::CountingObserver;

// Numbers below a bound from a seed, the same on every system, for inputs
// made at random and alike in every run.
struct RepeatableRandom {
  std::uint32_t seed;
  std::uint32_t operator()(std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  }
};

std::vector<std::string> ReadAll(std::string bytes, std::size_t reads) {
  auto reader = TextReader::FromBytes(std::move(bytes));
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < reads; ++i) lines.push_back(reader->ReadLine().str());
  return lines;
}

// Lines taken where they stand are the lines ReadLine gives, counted alike,
// whatever the line ends, long lines, Ctrl-Z and the reads' ends; where a
// line is not whole in the buffer nothing is taken and ReadLine reads it.
TEST(TextReaderTest, LinesTakenInPlaceAreTheLinesRead) {
  const std::vector<std::string> pieces = {"1 25544U",
                                           std::string(79, 'a'),
                                           std::string(80, 'b'),
                                           std::string(81, 'c'),
                                           std::string(200, 'd'),
                                           "",
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\n\r",
                                           " ",
                                           "\t"};
  RepeatableRandom next{11};
  std::size_t taken_in_all = 0;
  for (int round = 0; round < 200; ++round) {
    std::string content;
    while (content.size() < 3000) content += pieces[next(pieces.size())];
    if (round % 4 == 3) content.insert(next(3000), "\x1a");
    std::size_t per_read = 1 + next(400);
    // In memory the buffer ends where the bytes do, so a sanitizer sees a
    // look past the readable bytes promised.
    auto read = [&](bool in_place, bool in_memory = false) {
      std::unique_ptr<TextReader> reader =
          in_memory
              ? TextReader::FromBytes(content)
              : std::make_unique<TextReader>(testing::MemorySource::Of(content, per_read), "input");
      std::vector<std::string> lines;
      std::size_t taken_in_place = 0;
      while (!reader->AtEnd()) {
        std::size_t length = 0;
        const char* start = in_place ? reader->TakeLineInPlace(length) : nullptr;
        if (start != nullptr) {
          ++taken_in_place;
          std::string readable(start, kWindowBytes + 1);
          EXPECT_EQ(readable.substr(0, length), std::string_view(start, length));
          lines.push_back(std::string(start, length) + "|" + std::to_string(*reader->LinesRead()));
        } else {
          ShortString line;
          reader->ReadLine(line);
          lines.push_back(line.str() + "|" + std::to_string(*reader->LinesRead()));
        }
      }
      taken_in_all += taken_in_place;
      return lines;
    };
    std::vector<std::string> lines = read(false);
    EXPECT_EQ(read(true), lines) << "round " << round << ", reads of " << per_read;
    EXPECT_EQ(read(true, true), lines) << "round " << round << ", in memory";
  }
  EXPECT_GT(taken_in_all, 1000u);  // the lines in place were many
}

TEST(TextReaderTest, LineEnds) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\rb\r", {"a", "b", ""}},
      {"a\nb\n", {"a", "b", ""}},  // a lone line feed ends a line too
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"ab\x1a"
       "cd\r\nef",
       {"ab", "", ""}},  // Ctrl-Z ends the content
      {"", {"", ""}},
      {"last", {"last", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes, c.lines.size()), c.lines);
  }
}

// Other control characters and bytes of 128 and more are ordinary characters
// of the line, whatever their place before the line end.
TEST(TextReaderTest, LineEndsAreFoundAfterEveryLengthOfOrdinaryBytes) {
  const std::string ordinary = "a\tb\x01\xff\xa0\x9f c\x1b~\x7f\x80\x19!";
  std::string long_text;
  while (long_text.size() < 90) long_text += ordinary;
  // A short rest and a long one: a line with more than 80 bytes after its
  // start is read by a faster path than one near the end of the bytes.
  for (const std::string& rest :
       std::vector<std::string>{"next\r\n", "next\r\n" + std::string(100, 'r')}) {
    for (char stop : {'\r', '\n', kCtrlZ}) {
      for (std::size_t length = 0; length <= 85; ++length) {
        std::string text = long_text.substr(0, length);
        auto reader = TextReader::FromBytes(text + stop + rest);
        EXPECT_EQ(reader->ReadLine(), text.substr(0, 80))
            << "length " << length << ", stop " << int{stop};
        EXPECT_EQ(reader->ReadLine(), stop == kCtrlZ ? "" : "next");
        // Without its first characters, the line is what is left of the same.
        for (std::size_t count : {1u, 11u, 16u}) {
          auto after = TextReader::FromBytes(text + stop + rest);
          ShortString line;
          after->ReadLineAfter(count, line);
          std::string kept = text.substr(0, 80);
          EXPECT_EQ(line, count < kept.size() ? kept.substr(count) : "")
              << "length " << length << ", stop " << int{stop} << ", count " << count;
          EXPECT_EQ(after->ReadLine(), stop == kCtrlZ ? "" : "next");
        }
      }
    }
  }
}

TEST(TextReaderTest, LongLinesYieldTheirFirst80CharactersAndReadingGoesOnAtTheNextLine) {
  std::string line100(100, 'x');
  std::string line80(80, 'y');
  auto lines = ReadAll(line100 + "\r\n" + line80 + "\r\nz\n", 3);
  EXPECT_EQ(lines[0], std::string(80, 'x'));
  EXPECT_EQ(lines[1], line80);
  EXPECT_EQ(lines[2], "z");
}

TEST(TextReaderTest, AtEndIsTrueAfterTheLastLineOrBeforeACtrlZ) {
  auto reader = TextReader::FromBytes("a\r\n\r\n");
  EXPECT_FALSE(reader->AtEnd());
  reader->ReadLine();
  EXPECT_FALSE(reader->AtEnd());  // the empty line at the end is a line
  reader->ReadLine();
  EXPECT_TRUE(reader->AtEnd());
  auto stopped = TextReader::FromBytes(
      "a\r\n\x1a"
      "b\r\n");
  stopped->ReadLine();
  EXPECT_TRUE(stopped->AtEnd());
  EXPECT_EQ(stopped->ReadLine(), "");
  EXPECT_TRUE(stopped->AtEnd());
}

TEST(TextReaderTest, ReadsASourceLargerThanItsBufferAndGoesOnAcrossTheReads) {
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n";
  TextReader reader(testing::MemorySource::Of(content), "big");
  int count = 0;
  while (!reader.AtEnd()) {
    ASSERT_EQ(reader.ReadLine(), "line " + std::to_string(count));
    ++count;
  }
  EXPECT_EQ(count, 20000);
}

// A read that fails ends the run with the I/O error of the source, at the
// read of its name; the lines read before it were read.
TEST(TextReaderTest, AReadThatFailsEndsTheRunWithItsError) {
  auto journal = std::make_shared<testing::FileJournal>();
  journal->Add(
      testing::Fault(testing::FileOperation::kRead, end::IoError::OfSystem(5, "Input/output error"))
          .Nth(2));
  TextReader reader(std::make_unique<testing::MemorySource>(
                        std::vector<std::string>{"one\r\n", "two\r\n"}, "input", journal),
                    "input");
  EXPECT_EQ(reader.ReadLine(), "one");
  try {
    reader.ReadLine();
    ADD_FAILURE() << "the failed read gave a line";
  } catch (const end::RunEnd& end) {
    EXPECT_EQ(end.kind, end::EndKind::kIoError);
    EXPECT_EQ(end.error.Number(), 5);
    EXPECT_EQ(end.location, "read input");
  }
}

// Passing over lines without a text must drop exactly the lines that a
// search of each line would drop: the lines with the text within their first
// 80 characters come out the same, whatever the line ends, long lines and
// Ctrl-Z, and wherever the reads of the file end (every kReadChunk: some inputs
// put a CR LF pair, the text or a long line right across that edge).
TEST(TextReaderTest, SkippingLinesWithoutATextKeepsEveryLineWithIt) {
  const std::string label = "Satellite: ";
  const std::vector<std::string> pieces = {"Satellite: AO-7",
                                           "Catalog number: 07530",
                                           "x",
                                           "",
                                           "Sat",
                                           "ellite: ",
                                           "  Satellite: X",
                                           std::string(69, 'a') + "Satellite: edge",
                                           std::string(70, 'b') + "Satellite: past",
                                           std::string(120, 'c'),
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\n\r",
                                           "\r\n",
                                           "\n"};
  RepeatableRandom next{7};
  for (int round = 0; round < 60; ++round) {
    std::string content;
    while (content.size() < kReadChunk + 24000) {
      content += pieces[next(pieces.size())];
      if (round % 3 == 1 && content.size() > kReadChunk - 14 && content.size() < kReadChunk) {
        content.resize(kReadChunk - 1, 'p');  // a CR LF pair across the first read's end
        content += "\r\n";
      } else if (round % 3 == 2 && content.size() > kReadChunk - 24 &&
                 content.size() < kReadChunk) {
        content.resize(kReadChunk - 6, 'q');  // the text across it
        content += "\n" + label;
      }
    }
    if (round % 5 == 4) content.insert(kReadChunk + 14000 + next(5000), "\x1a");
    auto lines_with_label = [&](bool skip) {
      auto reader = std::make_unique<TextReader>(testing::MemorySource::Of(content), "input");
      std::vector<std::string> found;
      while (!reader->AtEnd()) {
        std::size_t position = skip ? reader->SkipLinesWithout(label) : 0;
        ShortString line;
        if (position == 1) {
          // The line is then read without its label, as the AMSAT reader does.
          reader->ReadLineAfter(label.size(), line);
          line = ShortString(label + line.str());
        } else {
          line = reader->ReadLine();
        }
        std::size_t at = line.view().find(label);
        // A position given is the one a search of the line finds.
        if (position != 0) {
          EXPECT_EQ(position, at + 1);
        }
        if (at != std::string_view::npos) found.push_back(line.str());
      }
      return found;
    };
    std::vector<std::string> every_line = lines_with_label(false);
    ASSERT_FALSE(every_line.empty());
    ASSERT_EQ(lines_with_label(true), every_line) << "round " << round;
  }
}

// Each piece reaches the reader by a read of its own, so line ends, long
// lines and the Ctrl-Z straddle reads.
TEST(TextReaderTest, LinesSplitAcrossReadsReadAsWhole) {
  const std::vector<std::string> pieces = {"first\r",
                                           "\nsec",
                                           "ond\r\n" + std::string(70, 'x'),
                                           std::string(30, 'y') + "\r",
                                           "\nlast",
                                           "\x1a",
                                           "unread\r\n"};
  auto source = std::make_unique<testing::MemorySource>(pieces);
  source->may_wait = true;  // a pipe
  TextReader reader(std::move(source), "pipe");
  EXPECT_EQ(reader.ReadLine(), "first");
  EXPECT_EQ(reader.ReadLine(), "second");
  EXPECT_EQ(reader.ReadLine(), std::string(70, 'x') + std::string(10, 'y'));
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "last");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "");
}

// A read of a source that may wait, with no bytes there yet, is told of
// before it begins; a file's read, or a pipe's with bytes waiting, is not.
TEST(TextReaderTest, TellsOfAWaitOnlyBeforeAReadThatWouldWait) {
  struct Case {
    const char* what;
    bool may_wait;
    std::size_t pieces_waiting;
    int waits_told;
  };
  const Case cases[] = {
      {"a file", false, 0, 0},
      {"a pipe whose bytes and end are there", true, SIZE_MAX, 0},
      {"a pipe whose second piece and end are not", true, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto source =
        std::make_unique<testing::MemorySource>(std::vector<std::string>{"one\r\n", "two"});
    source->may_wait = c.may_wait;
    source->pieces_waiting = c.pieces_waiting;
    CountingObserver observer;
    observer.waits_let_through = 2;
    TextReader reader(std::move(source), "input", &observer);
    EXPECT_EQ(reader.ReadLine(), "one");
    EXPECT_EQ(reader.ReadLine(), "two");
    EXPECT_EQ(observer.before, c.waits_told);
    EXPECT_GE(observer.after, 2);  // after every read, so that a signal is seen
  }
}

// Bytes in memory have no file behind them: no identity, nothing to lock.
TEST(TextReaderTest, BytesInMemoryHaveNoIdentityAndNoLock) {
  EXPECT_EQ(TextReader::FromBytes("a")->Identity(), std::nullopt);
  TextReader::FromBytes("a")->KeepWritersOut();
}

}  // namespace
}  // namespace solvarra::text
