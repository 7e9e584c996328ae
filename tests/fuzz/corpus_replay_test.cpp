// Replays the inputs that the fuzz targets kept, through the same entries, so
// that every build of the tests (the sanitizer build among them) runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"

namespace solvarra::fuzz {
namespace {

// The name also becomes the suffix of the test's name, so it must be unique and made of letters,
// digits and underscores.
struct CorpusTarget {
  const char* name;  // the target's corpus directory
  Entry entry;
};

const CorpusTarget kTargets[] = {
    {"nasa_reader", RunNasaReader},      {"amsat_reader", RunAmsatReader},
    {"old_file", RunOldFileLoad},        {"qth_year", RunQthYear},
    {"numbers", CheckNumberConversions},
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const CorpusTarget& target, std::ostream* out) { *out << target.name; }

std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  // A missing directory gives an empty list instead of an exception from the iterator; the test
  // then fails on that list.
  if (!std::filesystem::is_directory(directory)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting keeps the order of the replay the same everywhere.
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadBytes(const std::filesystem::path& path) {
  // Binary mode keeps line ends and control bytes as the fuzzer stored them.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The entry's verdict, with an escaped exception as a problem of its own.
std::string Replay(const CorpusTarget& target, const Workspace& workspace,
                   const std::string& bytes) {
  // Turning exceptions into text lets the remaining files run after one has failed.
  try {
    return target.entry(workspace, bytes);
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  } catch (...) {
    return "an exception that is not a run's end";
  }
}

class CorpusReplayTest : public ::testing::TestWithParam<CorpusTarget> {};

TEST_P(CorpusReplayTest, EveryKeptInputEndsInOneOfTheProgramsOwnEnds) {
  const CorpusTarget& target = GetParam();
  std::vector<std::filesystem::path> files =
      CorpusFiles(std::filesystem::path(SOLVARRA_FUZZ_CORPUS) / target.name);
  // Without this check an empty corpus would pass with nothing replayed.
  ASSERT_FALSE(files.empty()) << "no corpus for " << target.name;
  // All files of a target share one workspace; each session entry rewrites its fuzzed file before
  // the run.
  Workspace workspace;
  for (const std::filesystem::path& file : files) {
    EXPECT_EQ(Replay(target, workspace, ReadBytes(file)), "") << file.filename().string();
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplayTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<CorpusTarget>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace solvarra::fuzz
