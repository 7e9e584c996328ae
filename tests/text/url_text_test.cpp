/*
 * Checks how web addresses are told from file names, and how long text is fitted to a width.
 */
#include "text/url_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvarra::text {
namespace {

TEST(UrlTextTest, OnlyHttpAndHttpsAddressesAreDownloaded) {
  struct Case {
    std::string name;
    bool is_url;
  };
  // The scheme must open the text and have both slashes; its letter case does not matter.
  const std::vector<Case> cases = {
      {"https://celestrak.org/x", true},
      {"http://127.0.0.1:8080/", true},
      {"HTTPS://Example.org/", true},
      {"https:/x", false},
      {"ftp://example.org/x", false},
      {"elements.txt", false},
      {"./https://x", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUrl(c.name), c.is_url) << c.name;
}

TEST(UrlTextTest, ALongTextIsShortenedInItsMiddle) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string shown;
  };
  // The three dots count toward the width: width 6 leaves 3 characters, one in front and two at
  // the end. Width 3 has no room for text beside the dots, so the text is simply cut.
  const std::vector<Case> cases = {
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "a...fg"},
      {"abcdefghij", 7, "ab...ij"},
      {"abcdef", 3, "abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortenInMiddle(c.text, c.width), c.shown) << c.text;
    EXPECT_LE(ShortenInMiddle(c.text, c.width).size(), c.width);
  }
}

}  // namespace
}  // namespace solvarra::text
