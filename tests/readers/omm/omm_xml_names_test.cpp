#include "readers/omm/omm_xml_names.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "readers/omm/omm_document_text.h"

namespace solvarra::readers {
namespace {

TEST(OmmXmlNamesTest, ClassifiesEachNameByItsWholeText) {
  for (std::size_t index = 0; index < kOmmFieldCount; ++index) {
    EXPECT_EQ(ClassifyOmmXmlName(kOmmFieldNames[index]).field, static_cast<OmmField>(index));
  }
  struct Case {
    std::string name;
    OmmXmlName kind;
  };
  const std::vector<Case> cases = {
      {"omm", {std::nullopt, true, true, false}},
      {"ndm", {std::nullopt, false, true, false}},
      {"OMM", {}},
      {"omms", {}},
      {"EPOC", {}},
      {"EPOCHS", {}},
      {"epoch", {}},
      {"MEAN_MOTION_DDOTS", {}},
      {"meanElements", {}},
      {"", {}},
      {std::string(kLongestOmmToken, 'A'), {}},
      {std::string(kLongestOmmToken + 1, 'A'), {std::nullopt, false, false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyOmmXmlName(c.name), c.kind) << c.name.substr(0, 20);
}

// The memo gives what a look at the text gives, for every address, however
// many distinct ones come and in whatever order: those it remembers, those
// past its room, and the same text at another address.
TEST(OmmXmlNamesTest, TheMemoGivesWhatTheTextSays) {
  std::vector<std::string> names(kOmmFieldNames.begin(), kOmmFieldNames.end());
  for (std::size_t i = 0; names.size() < 4 * OmmXmlNameMemo::kRemembered; ++i) {
    names.push_back(i % 3 == 0   ? std::string(kOmmFieldNames[i % kOmmFieldCount])
                    : i % 3 == 1 ? "omm"
                                 : "name" + std::to_string(i));
  }
  std::mt19937 random(20270103);
  OmmXmlNameMemo memo;
  for (int round = 0; round < 20000; ++round) {
    const std::string& name = names[random() % names.size()];
    ASSERT_EQ(memo.Of(name.c_str()), ClassifyOmmXmlName(name)) << name;
  }
}

}  // namespace
}  // namespace solvarra::readers
