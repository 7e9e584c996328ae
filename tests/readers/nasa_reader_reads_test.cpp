// The NASA reader looks at most lines where they stand in the input's buffer
// and copies only those it keeps; a line that runs past the bytes read so far
// is read and copied whole. Wherever the reads of the input end, a run must
// write the same file and leave the same screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/keplerian_records.h"
#include "support/memory_session.h"

namespace solvarra::readers {
namespace {

using testing::NasaSet;

// A random input of NASA sets, most of them well formed, some matching the
// usual old file's slots, among the lines that a download can hold besides:
// lines of blanks, names that run past 80 characters or begin with a digit,
// a line 1 that is no line 1, line ends of every kind, now and then a Ctrl-Z.
class RandomNasaInput {
 public:
  explicit RandomNasaInput(std::uint32_t seed) : seed_(seed) {}

  std::string Make(std::size_t sets) {
    static const char* const kCatalogs[] = {"10003", "10007", "10014", "25544", "99999", "1234"};
    static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    std::string text;
    for (std::size_t i = 0; i < sets; ++i) {
      std::string name = "SAT " + std::to_string(i);
      // Past 80 characters; a digit, still a name; taken for a line 1; taken
      // for no name line; with trailing blanks.
      const std::string kinds[] = {std::string(70 + Next(40), 'N'), "3CAT-" + name, "1" + name,
                                   " " + name, name + std::string(Next(30), ' ')};
      std::uint32_t kind = Next(16);
      if (kind < 5) name = kinds[kind];
      std::vector<std::string> lines = NasaSet(name, kCatalogs[Next(6)]);
      if (Next(97) == 0) lines[1][0] = 'x';  // halts the run
      if (Next(13) == 0) lines.insert(lines.begin(), std::string(Next(90), ' '));
      const char* end = kEnds[Next(5)];
      for (const std::string& line : lines) text += line + end;
    }
    if (Next(4) == 0) text.insert(Next(static_cast<std::uint32_t>(text.size())), "\x1a");
    return text;
  }

 private:
  std::uint32_t Next(std::uint32_t bound) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 8) % bound;
  }
  std::uint32_t seed_;
};

struct RunSeen {
  end::RunEnd end;
  std::string new_file;
  console::CellGrid cells;
};

RunSeen RunOver(const std::string& input, std::size_t read_size, const std::string& keys) {
  testing::MemorySession session;
  session.files().Put("elements.txt", input);
  session.files().read_size = read_size;
  end::RunEnd end = session.RunWithFiles(keys);
  return {end, session.files().Contents("KEPC.NEW"), session.screen().Cells()};
}

TEST(NasaReaderReadsTest, AnyReadSizeGivesTheSameFileAndScreen) {
  // Reads of one byte leave no line whole in the buffer, so every line is
  // read and copied; reads of 100, 4,096 and all bytes at once leave most
  // lines where they stand, some across a read's end.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    std::string input = RandomNasaInput(seed).Make(20 + seed * 7);
    for (const std::string& keys :
         {std::string("UN"), "RN" + std::string(400, 'N') + std::string(14, 'Y')}) {
      RunSeen plain = RunOver(input, 1, keys);
      for (std::size_t read_size : {std::size_t{100}, std::size_t{4096}, SIZE_MAX}) {
        RunSeen seen = RunOver(input, read_size, keys);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", reads of " + std::to_string(read_size) +
                     ", keys " + keys.substr(0, 2));
        EXPECT_EQ(seen.end.kind, plain.end.kind);
        EXPECT_EQ(seen.end.reason, plain.end.reason);
        EXPECT_EQ(seen.new_file, plain.new_file);
        EXPECT_TRUE(seen.cells == plain.cells);
      }
    }
  }
}

}  // namespace
}  // namespace solvarra::readers
