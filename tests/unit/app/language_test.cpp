/*
 * Checks that the first preferred language alone decides whether Turkish is used, and that L picks
 * its text by the global shellTurkish.
 */
#include <gtest/gtest.h>

#include "common/language.h"

namespace tembrix {
namespace {

struct LanguageCase {
  std::vector<std::string> preferred;
  bool turkish;
};

// GoogleTest finds this by argument-dependent lookup and shows the list in place of the struct's
// bytes.
void PrintTo(const LanguageCase& c, std::ostream* os) {
  *os << "[";
  for (const auto& name : c.preferred) *os << name << " ";
  *os << "]";
}

class LanguageRule : public testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageRule, OnlyTheFirstPreferredLanguageCounts) {
  EXPECT_EQ(prefersTurkish(GetParam().preferred), GetParam().turkish);
}

// The region does not count, so en-TR is not Turkish; neither does case, and an empty list gives
// false.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageRule,
    testing::Values(LanguageCase{{"tr-TR"}, true}, LanguageCase{{"tr"}, true},
                    LanguageCase{{"TR"}, true}, LanguageCase{{"tr_TR.UTF-8", "tr_TR", "tr", "C"}, true},
                    LanguageCase{{"en-TR"}, false}, LanguageCase{{"de"}, false},
                    LanguageCase{{}, false}, LanguageCase{{"en", "tr"}, false},
                    LanguageCase{{"C"}, false}));

TEST(TextPicker, FollowsTheChosenLanguage) {
  shellTurkish = true;
  EXPECT_EQ(L("Çıkış", "Quit Tembrix"), "Çıkış");
  // Comes last, so that later tests find the global false.
  shellTurkish = false;
  EXPECT_EQ(L("Çıkış", "Quit Tembrix"), "Quit Tembrix");
}

}  // namespace
}  // namespace tembrix
