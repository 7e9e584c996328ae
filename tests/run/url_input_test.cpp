// An input given as an address, over the source and the cache in memory:
// what is asked of the source and when, what is kept, what the screen shows,
// and how every refusal ends.
#include "run/url_input.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "console/areas.h"
#include "end/run_end.h"
#include "run/command_line.h"
#include "run/download_reason.h"
#include "support/memory_downloads.h"
#include "support/memory_session.h"
#include "support/screen_text.h"

namespace solvarra::run {
namespace {

using testing::MemoryCache;
using testing::MemoryElementSource;
using testing::MemorySession;

const std::string kUrl = "https://source.example/NORAD/elements/gp.php?GROUP=amateur&FORMAT=tle";

// The first sets of the real file, as the source serves them.
std::string RealSets() {
  std::string sets = testing::ReadFile(SOLVARRA_TEST_DATA "/active.txt");
  std::size_t at = 0;
  for (int line = 0; line < 60; ++line) at = sets.find('\n', at) + 1;
  return sets.substr(0, at);
}

DownloadResult Served(std::string body, std::string etag = "\"v1\"") {
  DownloadResult result;
  result.status = 200;
  result.body = std::move(body);
  result.etag = std::move(etag);
  result.last_modified = "Sat, 02 Jan 2027 10:00:00 GMT";
  return result;
}

DownloadResult Status(int status, std::string location = "") {
  DownloadResult result;
  result.status = status;
  result.location = std::move(location);
  return result;
}

class UrlFetchTest : public ::testing::Test {
 protected:
  UrlFetchTest() { session_.downloads = &downloads_; }
  // `solvarra -u INPUT KEPC.NEW KEPC.DAT`.
  end::RunEnd Update(const std::string& input = kUrl) {
    auto line = std::get<CommandLine>(ParseCommandLine({"-u", input, "KEPC.NEW", "KEPC.DAT"}));
    return session_.RunBy(ConfigFor(line, {.has_terminal = true}), "");
  }
  std::string Written() { return session_.files().Contents("KEPC.NEW"); }

  MemorySession session_;
  MemoryElementSource source_;
  MemoryCache cache_{session_.files()};
  Downloads downloads_{source_, cache_};
};

TEST_F(UrlFetchTest, TheDownloadIsReadAsAFileOfTheSameBytes) {
  session_.files().Put("elements.txt", RealSets());
  ASSERT_EQ(Update("elements.txt").kind, end::EndKind::kNormal);
  std::string from_file = Written();
  session_.files().Put("KEPC.NEW", "");

  source_.Answer(kUrl, Served(RealSets()));
  ASSERT_EQ(Update().kind, end::EndKind::kNormal);
  EXPECT_EQ(Written(), from_file);
  ASSERT_EQ(source_.requests.size(), 1u);
  EXPECT_EQ(source_.requests[0].etag, "");
  EXPECT_EQ(source_.requests[0].byte_limit, std::uint64_t{256} << 20);
  EXPECT_EQ(cache_.Names(), (std::vector<std::string>{CopyNameOf(kUrl), ValidatorsNameOf(kUrl)}));
  EXPECT_EQ(cache_.locks_taken, std::vector<std::string>{LockNameOf(kUrl)});
  EXPECT_EQ(testing::AreaRow(session_.screen(), console::kMessageLayout, 3),
            "Downloaded " + std::to_string(RealSets().size()) + " bytes");
}

// Typed at the input's question, an address is fetched as on the command line.
TEST_F(UrlFetchTest, AnAddressTypedAtTheQuestionIsFetched) {
  source_.Answer(kUrl, Served(RealSets()));
  ASSERT_EQ(session_.Run({}, kUrl + "\r\r\r\run").kind, end::EndKind::kNormal);
  EXPECT_EQ(source_.requests.size(), 1u);
  EXPECT_NE(Written(), "(missing)");
  EXPECT_EQ(testing::AreaRow(session_.screen(), console::kMessageLayout, 3),
            "Downloaded " + std::to_string(RealSets().size()) + " bytes");
}

// The copy's age decides: under two hours nobody is asked; from two hours on
// the source is asked with the copy's validators, and its 304 reads the copy
// and makes it new.
TEST_F(UrlFetchTest, TheSourceIsAskedOnlyOnceTheCopyIsTwoHoursOld) {
  source_.Answer(kUrl, Served(RealSets()));
  ASSERT_EQ(Update().kind, end::EndKind::kNormal);
  std::string first = Written();
  cache_.now += kFreshCopySeconds - 1;
  ASSERT_EQ(Update().kind, end::EndKind::kNormal);
  EXPECT_EQ(source_.requests.size(), 1u);
  EXPECT_EQ(testing::AreaRow(session_.screen(), console::kMessageLayout, 3),
            "Read the copy of 119 minutes ago; the source is asked again at 2 hours");

  cache_.now += 1;
  source_.Answer(kUrl, Status(304));
  ASSERT_EQ(Update().kind, end::EndKind::kNormal);
  ASSERT_EQ(source_.requests.size(), 2u);
  EXPECT_EQ(source_.requests[1].etag, "\"v1\"");
  EXPECT_EQ(source_.requests[1].last_modified, "Sat, 02 Jan 2027 10:00:00 GMT");
  EXPECT_EQ(Written(), first);
  EXPECT_EQ(cache_.SecondsSinceModified(CopyNameOf(kUrl)), 0);
}

// Validators that do not belong to the copy (another address's, a copy of
// another length) or a copy dated ahead are not trusted: the source is asked
// outright.
TEST_F(UrlFetchTest, ACopyThatDoesNotMatchItsValidatorsIsAskedForOutright) {
  struct Case {
    std::string validators;
    std::int64_t age;
  };
  std::string sets = RealSets();
  std::string length = std::to_string(sets.size());
  const std::vector<Case> cases = {
      {"https://other.example/\n\"v1\"\nSat\n" + length + "\n", 0},
      {kUrl + "\n\"v1\"\nSat\n" + std::to_string(sets.size() - 1) + "\n", 0},
      {kUrl + "\n\"v1\"\nSat\n", 0},
      {kUrl + "\n\"v1\"\nSat\n" + length + "\n", -60},
  };
  source_.Answer(kUrl, Served(sets, "\"v2\""));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.validators);
    cache_.Put(CopyNameOf(kUrl), sets, c.age);
    cache_.Put(ValidatorsNameOf(kUrl), c.validators, c.age);
    source_.requests.clear();
    ASSERT_EQ(Update().kind, end::EndKind::kNormal);
    ASSERT_EQ(source_.requests.size(), 1u);
    EXPECT_EQ(source_.requests[0].etag, c.age < 0 ? "\"v1\"" : "");
  }
}

TEST_F(UrlFetchTest, RedirectsAreFollowedFiveTimesNeverDownToHttpNorOffTheWeb) {
  source_.Answer(kUrl, Status(301, "/a"));
  for (char hop = 'a'; hop < 'e'; ++hop) {
    source_.Answer(std::string("https://source.example/") + hop,
                   Status(302, std::string(1, static_cast<char>(hop + 1))));
  }
  source_.Answer("https://source.example/e", Served(RealSets()));
  EXPECT_EQ(Update().kind, end::EndKind::kNormal);
  EXPECT_EQ(source_.requests.size(), 6u);

  source_.Answer("https://source.example/e", Status(308, "https://source.example/f"));
  cache_.now += kFreshCopySeconds;
  end::RunEnd end = Update();
  EXPECT_EQ(end.ExitStatus(), 69);
  EXPECT_EQ(end.reason,
            "cannot download " + kUrl + ": HTTP 308, more than 5 redirects; check the address");

  source_.Answer(kUrl, Status(302, "file:///etc/passwd"));
  cache_.now += kFreshCopySeconds;
  EXPECT_EQ(Update().reason, "cannot download " + kUrl +
                                 ": HTTP 302 redirects to file:///etc/passwd, which is no web "
                                 "address; check the address");

  source_.Answer(kUrl, Status(301, "http://source.example/sets"));
  end = Update();
  EXPECT_EQ(end.ExitStatus(), 69);
  EXPECT_EQ(end.reason, "cannot download " + kUrl +
                            ": HTTP 301 redirects from https to http://source.example/sets, which "
                            "is not followed; give that address if you trust it");
  // A scheme is told in any case: HTTP:// is as plain as http://.
  source_.Answer(kUrl, Status(301, "HTTP://source.example/sets"));
  EXPECT_EQ(Update().reason, "cannot download " + kUrl +
                                 ": HTTP 301 redirects from https to HTTP://source.example/sets, "
                                 "which is not followed; give that address if you trust it");
}

// A download is read as the file of its bytes would be, through the same
// text: sets saved as UTF-16 with their mark are converted, and binary data
// is refused.
TEST_F(UrlFetchTest, ADownloadInUtf16IsReadAsItsTextAndBinaryDataIsRefused) {
  session_.files().Put("elements.txt", RealSets());
  ASSERT_EQ(Update("elements.txt").kind, end::EndKind::kNormal);
  std::string from_file = Written();
  std::string utf16 = "\xFF\xFE";
  for (char c : RealSets()) utf16 += std::string{c, '\0'};
  source_.Answer(kUrl, Served(utf16));
  ASSERT_EQ(Update().kind, end::EndKind::kNormal);
  EXPECT_EQ(Written(), from_file);

  source_.Answer(kUrl, Served(std::string("ISS\0\0\0", 6)));
  cache_.now += kFreshCopySeconds;
  end::RunEnd end = Update();
  EXPECT_EQ(end.ExitStatus(), 65);
  EXPECT_NE(end.reason.find("holds a NUL byte: binary data, not text"), std::string::npos)
      << end.reason;
}

TEST_F(UrlFetchTest, ALocationIsResolvedFromTheAddressItAnswers) {
  struct Case {
    std::string base, location, resolved;
  };
  const std::vector<Case> cases = {
      {"https://a.example/x/y?q=1", "https://b.example/z", "https://b.example/z"},
      {"https://a.example/x/y?q=1", "/z?r=2", "https://a.example/z?r=2"},
      {"https://a.example/x/y?q=1", "z", "https://a.example/x/z"},
      {"https://a.example", "z", "https://a.example/z"},
      {"https://a.example?q=/x/", "z", "https://a.example/z"},
      {"http://a.example:8080/x", "//b.example/y", "http://b.example/y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveLocation(c.base, c.location), c.resolved) << c.base << " " << c.location;
  }
}

// Whatever fails, the run ends with 69 and its reason, writes nothing and
// keeps no copy; the screen says why in short.
TEST_F(UrlFetchTest, AFailureEndsWith69AndKeepsNothing) {
  source_.Answer(kUrl, Status(403));
  end::RunEnd end = Update();
  EXPECT_EQ(end.kind, end::EndKind::kUnavailable);
  EXPECT_EQ(end.ExitStatus(), 69);
  EXPECT_EQ(end.reason, "cannot download " + kUrl +
                            ": HTTP 403, the source refuses addresses that download too often; "
                            "wait at least two hours before asking again");
  EXPECT_EQ(Written(), "(missing)");
  EXPECT_TRUE(cache_.Names().empty());
  // Below the input's question, in the refusals' words.
  EXPECT_EQ(testing::RowTrimmed(session_.screen(), 4),
            "Not downloaded: HTTP 403, the source refuses addresses that download too often;");
  EXPECT_EQ(testing::RowTrimmed(session_.screen(), 5),
            "wait at least two hours before asking again");

  DownloadResult cut = Served(RealSets().substr(0, 100));
  cut.failure = DownloadFailure::kCutShort;
  source_.Answer(kUrl, cut);
  EXPECT_EQ(Update().reason, "cannot download " + kUrl +
                                 ": HTTP 200, the download was cut short; nothing kept, try "
                                 "again later");
  EXPECT_TRUE(cache_.Names().empty());
}

TEST_F(UrlFetchTest, ACacheThatCannotBeUsedEndsWith69) {
  source_.Answer(kUrl, Served(RealSets()));
  cache_.keep_error = end::IoError::OfSystem(28, "No space left on device");
  end::RunEnd end = Update();
  EXPECT_EQ(end.ExitStatus(), 69);
  EXPECT_EQ(end.reason, "cannot download " + kUrl +
                            ": the copy cannot be kept in /home/user/.cache/solvarra (No space "
                            "left on device); make room or mend the folder's permissions");
  EXPECT_EQ(Written(), "(missing)");

  cache_.prepare_error = end::IoError::OfSystem(13, "Permission denied");
  EXPECT_EQ(Update().reason, "cannot download " + kUrl +
                                 ": the cache folder /home/user/.cache/solvarra cannot be used "
                                 "(Permission denied); it must be a folder of your own");
  EXPECT_TRUE(source_.requests.size() == 1u);

  // A copy kept whole that then does not open is not read.
  cache_.prepare_error.reset();
  cache_.keep_error.reset();
  cache_.open_error = end::IoError::OfSystem(13, "Permission denied");
  EXPECT_EQ(Update().reason, "cannot download " + kUrl +
                                 ": the copy in /home/user/.cache/solvarra cannot be read "
                                 "(Permission denied); mend the folder's permissions");
  EXPECT_EQ(Written(), "(missing)");
}

// While the download runs, the message area shows how far it has come; once
// it is done the area is as before, for the questions. A long address is
// shortened in its middle where the screen shows it.
TEST_F(UrlFetchTest, TheScreenShowsTheProgressAndAShortenedAddress) {
  std::vector<std::string> shown;
  source_.during_fetch = [&](DownloadObserver& observer) {
    observer.ShowDownloadProgress(1000, 4000);
    shown.push_back(testing::AreaRow(session_.screen(), console::kMessageLayout, 1));
    observer.ShowDownloadProgress(1500, std::nullopt);
    shown.push_back(testing::AreaRow(session_.screen(), console::kMessageLayout, 1));
  };
  source_.Answer(kUrl, Served(RealSets()));
  ASSERT_EQ(Update().kind, end::EndKind::kNormal);
  EXPECT_EQ(shown, (std::vector<std::string>{"Downloading: 1000 bytes of 4000 (25%)",
                                             "Downloading: 1500 bytes"}));
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(testing::AreaRow(session_.screen(), console::kMessageLayout, row).find("Downloading"),
              std::string::npos);
  }
  EXPECT_EQ(testing::RowText(session_.screen(), console::kInputNameRow),
            std::string(console::kHeaderColumn - 1, ' ') +
                "Input file = https://source.example...ROUP=amateur&FORMAT=tle");
  EXPECT_EQ(testing::RowText(session_.screen(), console::kFileNameRow)
                .substr(console::kInputNameColumn - 1, 37),
            "https://source.e...mateur&FORMAT=tle ");
}

// The closing message of a run from a long address keeps to the message
// area with the download's note below it: the address is shortened in its
// middle, and neither the message's opening nor the note scrolls away.
TEST_F(UrlFetchTest, TheClosingMessageOfALongAddressKeepsItsNote) {
  const std::string url = kUrl + "&" + std::string(300, 'x') + "=END";
  source_.Answer(url, Served(RealSets()));
  ASSERT_EQ(Update(url).kind, end::EndKind::kNormal);
  std::string shown = testing::AreaRow(session_.screen(), console::kMessageLayout, 1) +
                      testing::AreaRow(session_.screen(), console::kMessageLayout, 2);
  EXPECT_TRUE(shown.starts_with("Satellites in yellow have been updated from https://source."))
      << shown;
  EXPECT_TRUE(shown.ends_with("xxx=END")) << shown;
  EXPECT_NE(shown.find("..."), std::string::npos) << shown;
  EXPECT_EQ(testing::AreaRow(session_.screen(), console::kMessageLayout, 3),
            "Downloaded " + std::to_string(RealSets().size()) + " bytes");
}

}  // namespace
}  // namespace solvarra::run
