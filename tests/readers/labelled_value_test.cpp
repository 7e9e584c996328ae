#include "readers/labelled_value.h"

#include <gtest/gtest.h>

#include "support/amsat_bulletin.h"
#include "support/memory_session.h"
#include "support/screen_text.h"

namespace solvarra::readers {
namespace {

TEST(LabelledValueTest, CutsTheValueAfterTheLabel) {
  struct Case {
    const char* line;
    const char* value;
  };
  // The value runs from the first non-blank after the label up to and including the next blank:
  // "26.1346 deg" gives "26.1346 " with its blank, a value at the line's end has none. A label
  // followed only by blanks gives an empty value, which is not the same as no value.
  const Case cases[] = {
      {"Inclination: 26.1346", "26.1346"},
      {"Inclination:       26.1346 deg", "26.1346 "},
      {"Inclination: 26.1346   ", "26.1346 "},
      {"Inclination: ", ""},
      {"Inclination:       ", ""},
      // Text in front of the label is not the value.
      {"xx Inclination: 26.1346", "26.1346"},
      {"> Inclination:       26.1346 deg", "26.1346 "},
      // Only the first label goes; a second one right after it is the value.
      {"Inclination: Inclination: 26.1346", "Inclination: "},
      {"Inclination: 26.1 Inclination: 27.2", "26.1 "},
      // A tab is no blank.
      {"Inclination: 26.1346\tdeg", "26.1346\tdeg"},
  };
  for (const Case& c : cases) {
    std::optional<text::ShortString> value = LabelledValue("Inclination: ", c.line);
    ASSERT_TRUE(value.has_value()) << c.line;
    EXPECT_EQ(*value, c.value) << c.line;
  }
}

TEST(LabelledValueTest, ALineWithoutTheExactLabelHasNoValue) {
  for (const char* line : {"Inclination:26.1346", "inclination: 26.1346", "Inclination 26.1346",
                           "Inclination:\t26.1346", "", "RA of node: 26.1346"}) {
    EXPECT_FALSE(LabelledValue("Inclination: ", line).has_value()) << line;
  }
}

TEST(LabelledValueTest, AMissingLabelEndsTheRunAsBadInputKeepingTheEarlierFile) {
  testing::MemorySession session;
  std::vector<std::string> block = testing::AmsatBlock({});
  block[4] = "Inclination:90.1616 deg";
  session.files().Put("elements.txt", testing::CrLf(block));
  session.files().Put("KEPC.NEW", "EARLIER");
  end::RunEnd end = session.RunWithFiles("ua");
  EXPECT_EQ(end.kind, end::EndKind::kDataFailure);
  EXPECT_EQ(end.ExitStatus(), 65);
  EXPECT_EQ(session.files().Contents("KEPC.NEW"), "EARLIER");
  EXPECT_EQ(session.state().input_file, nullptr);
  EXPECT_FALSE(session.state().output_file.IsOpen());
  // In the PromptPanel, below the name that update mode listed; its colour
  // is the screen display's.
  const console::Screen& screen = session.screen();
  EXPECT_EQ(testing::PromptPanelRow(screen, 1), "SAT3");
  EXPECT_EQ(testing::PromptPanelRow(screen, 2), "Error in input data, program aborted");
  EXPECT_EQ(end.reason, "Error in input data, program aborted");
}

}  // namespace
}  // namespace solvarra::readers
