/*
 * Checks that InformationRequested answers a lone help or version option, spelled exactly, and
 * gives nothing for the other command lines tried, the empty one included.
 */
#include "run/information_request.h"

#include <gtest/gtest.h>

namespace solvarra::run {
namespace {

TEST(InformationRequestTest, HelpAndVersionAloneArePrintedAndAnythingElseIsAFileName) {
  EXPECT_EQ(InformationRequested({"--version"}), "solvarra 2.4\n");
  for (const char* help : {"-h", "--help"}) {
    std::optional<std::string> text = InformationRequested({help});
    // An ASSERT, because the next line reads through the optional.
    ASSERT_TRUE(text) << help;
    EXPECT_TRUE(text->starts_with("Usage: solvarra [INPUT [OUTPUT [OLD]]]\n"));
  }
  const std::vector<std::vector<std::string>> file_names = {
      {},        {"elements.txt"}, {"--help", "KEPC.NEW"}, {"elements.txt", "--version"},
      {"-help"}, {"--HELP"}};
  for (const auto& words : file_names) EXPECT_FALSE(InformationRequested(words));
}

}  // namespace
}  // namespace solvarra::run
