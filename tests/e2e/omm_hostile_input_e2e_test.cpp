// The real binary reading hostile CSV and KVN input under a memory limit:
// whatever the input's shape, the run ends as bad data or with no sets
// found, in the program's own words, with the earlier file kept; never by
// running out of memory.
#include <gtest/gtest.h>

#include <string>

#include "support/disk_session.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

TEST(OmmHostileInputTest, WideHeadersLongTokensAndManyLinesEndAs65UnderAMemoryLimit) {
  if (kSanitizerRuntime) GTEST_SKIP() << "a sanitizer's runtime needs more address space";
  TempDir dir;
  CopyExampleFiles();
  const std::string earlier = ReadFile("KEPC.DAT");
  struct Case {
    const char* what;
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"a header of 8 MiB of commas", "NORAD_CAT_ID" + std::string(8 * kMiB, ',') + "\n",
       "No element sets found in input.txt"},
      {"a row of 8 MiB of commas", "NORAD_CAT_ID,OBJECT_NAME\n" + std::string(8 * kMiB, ',') + "\n",
       "Line 2: more values than the header"},
      {"a CSV value of 8 MiB", "NORAD_CAT_ID,OBJECT_NAME\n1," + std::string(8 * kMiB, 'x'),
       "Line 2: value longer than 64 KiB"},
      {"a KVN line of 8 MiB", "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = " + std::string(8 * kMiB, ' '),
       "Line 2: longer than 64 KiB"},
      {"8 MiB of KVN line ends", "CCSDS_OMM_VERS = 2.0\n" + std::string(8 * kMiB, '\n'),
       "Line 1: no OBJECT_NAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("input.txt", c.bytes);
    EXPECT_EQ(RunWithoutTerminal(dir.path(), "-u input.txt KEPC.DAT KEPC.DAT", "",
                                 "sh -c 'ulimit -v 65536; exec \"$0\" \"$@\"'"),
              65);
    EXPECT_EQ(ReadFile("errors.txt"), "solvarra: " + c.reason + "\n");
    EXPECT_EQ(ReadFile("KEPC.DAT"), earlier);
  }
}

}  // namespace
}  // namespace solvarra::testing
