#include "text/text_place.h"

#include <gtest/gtest.h>

namespace solvarra::text {
namespace {

TEST(TextPlaceTest, APlaceIsWrittenAsItsLineOrOnTheFirstLineAsItsCount) {
  const std::pair<TextPlace, const char*> cases[] = {
      {TextPlace::OfLine(12), "line 12"},
      {TextPlace::OfLine(1), "line 1"},
      {{40, 3, "object"}, "line 40"},
      {{1, 3, "object"}, "object 3"},  // a document written as one line
      {{1, 12345, "omm"}, "omm 12345"},
      {{}, ""},  // none noted
  };
  for (const auto& [place, text] : cases) {
    EXPECT_EQ(place.Text(), text);
    // Noted must agree with Text: only a place with nothing to show is unnoted.
    EXPECT_EQ(place.Noted(), *text != '\0') << text;
  }
}

}  // namespace
}  // namespace solvarra::text
