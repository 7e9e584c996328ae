// The POSIX downloader (the solvarra-fetch helper, against the local element
// source) and the cache folder on the real file system.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "e2e/element_source.h"
#include "platform/posix/cache_folder.h"
#include "platform/posix/fetch_process.h"
#include "support/disk_session.h"

namespace solvarra::platform {
namespace {

using testing::ElementSource;
using testing::TempDir;

// Counts the progress it is told of.
class CountingObserver final : public run::DownloadObserver {
 public:
  // Keeps only the latest figures besides the count, so a test sees the state at the end of the
  // download.
  void ShowDownloadProgress(std::uint64_t received, std::optional<std::uint64_t> total) override {
    ++shown;
    last = received;
    last_total = total;
  }
  void BeforeWait() override {}
  void AfterWait() override {}
  int shown = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> last_total;
};

// 256 times 2 to the 20th is 268,435,456 bytes, or 256 MiB.
constexpr std::uint64_t kNoLimit = std::uint64_t{256} << 20;

TEST(FetchProcessTest, TheHelperAnswersWithTheStatusTheValidatorsAndTheBody) {
  TempDir dir;
  ElementSource source(dir.path());
  FetchProcess fetch(FindFetchHelper(), 60);
  CountingObserver observer;
  run::DownloadResult sets = fetch.Fetch({source.Url("/sets"), "", "", kNoLimit}, observer);
  EXPECT_EQ(sets.failure, run::DownloadFailure::kNone) << sets.detail;
  EXPECT_EQ(sets.status, 200);
  EXPECT_EQ(sets.body, source.Sets());
  EXPECT_EQ(sets.etag, "\"sets-1\"");
  EXPECT_EQ(sets.last_modified, "Sat, 02 Jan 2027 10:00:00 GMT");
  // How many pieces the body arrives in is not fixed, so only a lower bound can be checked.
  EXPECT_GE(observer.shown, 1);
  EXPECT_EQ(observer.last_total, source.Sets().size());

  // Sends back both validators from the first answer, as a caller with a kept copy would; the 304
  // then comes without a body.
  run::DownloadResult unchanged =
      fetch.Fetch({source.Url("/sets"), "\"sets-1\"", sets.last_modified, kNoLimit}, observer);
  EXPECT_EQ(unchanged.status, 304);
  EXPECT_EQ(unchanged.body, "");

  // The helper does not follow a redirect itself: the caller gets the status and the location just
  // as the source wrote it.
  run::DownloadResult moved = fetch.Fetch({source.Url("/moved"), "", "", kNoLimit}, observer);
  EXPECT_EQ(moved.status, 301);
  EXPECT_EQ(moved.location, "/sets");
}

// A body over the limit is refused, whether its length was announced or not.
TEST(FetchProcessTest, ABodyOverTheLimitIsRefused) {
  TempDir dir;
  ElementSource source(dir.path());
  FetchProcess fetch(FindFetchHelper(), 60);
  CountingObserver observer;
  // This works only while the served sets are longer than 1000 bytes.
  run::DownloadResult result = fetch.Fetch({source.Url("/sets"), "", "", 1000}, observer);
  EXPECT_EQ(result.failure, run::DownloadFailure::kTooLarge);
}

TEST(FetchProcessTest, AMissingHelperIsAFailureThatSaysSo) {
  FetchProcess fetch("", 60);
  CountingObserver observer;
  run::DownloadResult result = fetch.Fetch({"http://127.0.0.1:1/", "", "", kNoLimit}, observer);
  // The problem comes back in the result, not as an exception, and the detail must name the
  // missing program.
  EXPECT_EQ(result.failure, run::DownloadFailure::kOther);
  EXPECT_NE(result.detail.find("solvarra-fetch"), std::string::npos);
}

// Points the cache at the temporary directory through the environment, which must happen before a
// test constructs its PosixCacheFolder. The tests also use relative paths such as cache/solvarra,
// which reach the same folder only while the temporary directory is the current one.
class CacheFolderTest : public ::testing::Test {
 protected:
  CacheFolderTest() { ::setenv("XDG_CACHE_HOME", (dir_.path() + "/cache").c_str(), 1); }
  ~CacheFolderTest() override { ::unsetenv("XDG_CACHE_HOME"); }
  TempDir dir_;
};

// The folder is made the user's own, its files written whole under
// temporary names first, and its times are the copies' ages.
TEST_F(CacheFolderTest, TheFolderIsTheUsersOwnAndKeepsFilesWhole) {
  // The folder exists beforehand and is open to everyone, so Prepare has to narrow the permissions
  // of a folder it did not create.
  std::filesystem::create_directories("cache/solvarra");
  std::filesystem::permissions("cache/solvarra", std::filesystem::perms::all);
  PosixCacheFolder cache;
  EXPECT_EQ(cache.Location(), dir_.path() + "/cache/solvarra");
  ASSERT_EQ(cache.Prepare(), std::nullopt);
  EXPECT_EQ(std::filesystem::status("cache/solvarra").permissions(),
            std::filesystem::perms::owner_all);

  EXPECT_EQ(cache.Keep("a.copy", "bytes"), std::nullopt);
  EXPECT_EQ(testing::ReadFile("cache/solvarra/a.copy"), "bytes");
  EXPECT_EQ(cache.Read("a.copy"), "bytes");
  EXPECT_EQ(cache.Read("b.copy"), std::nullopt);
  // One entry means that Keep left no temporary file beside the finished copy.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("cache/solvarra"),
                          std::filesystem::directory_iterator()),
            1);
  ASSERT_EQ(std::system("touch -d '3 hours ago' cache/solvarra/a.copy"), 0);
  // Three hours are 10,800 seconds, so 10,795 already passes. The fallback of 0 makes a missing
  // age fail here, as the 99 does in the upper bound below.
  EXPECT_GE(cache.SecondsSinceModified("a.copy").value_or(0), 3 * 3600 - 5);
  EXPECT_EQ(cache.MarkModifiedNow("a.copy"), std::nullopt);
  EXPECT_LE(cache.SecondsSinceModified("a.copy").value_or(99), 1);
  EXPECT_EQ(cache.SecondsSinceModified("b.copy"), std::nullopt);
}

// A folder that a link leads to, or a copy that is a link, is not used:
// nothing is read or written outside the folder.
TEST_F(CacheFolderTest, ALinkIsNeverFollowed) {
  std::filesystem::create_directories("elsewhere");
  std::filesystem::create_directories("cache");
  std::filesystem::create_directory_symlink(dir_.path() + "/elsewhere", "cache/solvarra");
  PosixCacheFolder linked;
  // Prepare returns an error when it fails and nullopt when it succeeds, so any value here is a
  // refusal.
  EXPECT_NE(linked.Prepare(), std::nullopt);

  // This removes the link itself and not the directory it leads to, so the next Prepare can make a
  // real folder.
  std::filesystem::remove("cache/solvarra");
  PosixCacheFolder cache;
  ASSERT_EQ(cache.Prepare(), std::nullopt);
  testing::WriteFile("secret", "secret");
  std::filesystem::create_symlink(dir_.path() + "/secret", "cache/solvarra/a.copy");
  // The link's target exists and can be read, so an empty result shows that the link was refused,
  // not that the file was missing.
  EXPECT_EQ(cache.Read("a.copy"), std::nullopt);
  EXPECT_EQ(cache.SecondsSinceModified("a.copy"), std::nullopt);
  end::IoError error;
  std::filesystem::create_symlink(dir_.path() + "/secret", "cache/solvarra/a.lock");
  EXPECT_EQ(cache.Lock("a.lock", nullptr, error), nullptr);
  // Had the lock been opened through its link, the target could have been changed; its contents
  // show that it was not.
  EXPECT_EQ(testing::ReadFile("secret"), "secret");
}

}  // namespace
}  // namespace solvarra::platform
