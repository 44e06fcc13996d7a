/*
 * Pins three pure functions that work on a saved record: one wraps its text in a script
 * assignment, one looks up the theme in it, and one turns a theme name into an appearance. The
 * lookup gives an optional inside an optional, so "make no call" and "call with no theme" stay
 * different results. It hands the name on as written; only the last function judges whether it is
 * a known one.
 */
#include <gtest/gtest.h>

#include "game/best_record.h"

namespace tembrix {
namespace {

TEST(BestScript, CarriesTheRecordCharacterForCharacter) {
  EXPECT_EQ(bestScript("{}"), "window.__best = {};");
  // The record is pasted in without being parsed or written out again, so odd spacing, line breaks
  // and even text that is no JSON come through.
  EXPECT_EQ(bestScript("{ \"snake\" :  12,\n\t\"prefs\":{} }"),
            "window.__best = { \"snake\" :  12,\n\t\"prefs\":{} };");
  EXPECT_EQ(bestScript("not json"), "window.__best = not json;");
}

struct ThemeCase {
  const char* record;
  // nullopt: no theme call at all; otherwise the argument of the call.
  std::optional<std::optional<std::string>> call;
};

void PrintTo(const ThemeCase& c, std::ostream* os) { *os << c.record; }

class ThemeFromRecord : public testing::TestWithParam<ThemeCase> {};

TEST_P(ThemeFromRecord, PicksTheCall) {
  EXPECT_EQ(themeCallForRecord(GetParam().record), GetParam().call) << GetParam().record;
}

using Call = std::optional<std::optional<std::string>>;
// An object under "prefs" decides that there is a call; a theme that is missing or no string, as
// in {"prefs":{"theme":1}}, then gives a call with nullopt. Text that does not parse gives no
// call.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeFromRecord,
    testing::Values(ThemeCase{R"({"prefs":{"theme":"dark"}})", Call(std::optional<std::string>("dark"))},
                    ThemeCase{R"({"prefs":{"theme":"Dark"}})", Call(std::optional<std::string>("Dark"))},
                    ThemeCase{R"({"prefs":{"theme":"light"},"snake":3})", Call(std::optional<std::string>("light"))},
                    ThemeCase{R"({"prefs":{}})", Call(std::optional<std::string>())},
                    ThemeCase{R"({"prefs":{"theme":1}})", Call(std::optional<std::string>())},
                    ThemeCase{R"({"prefs":"dark"})", Call()},
                    ThemeCase{R"([{"prefs":{"theme":"dark"}}])", Call()},
                    ThemeCase{R"({"snake":3})", Call()},
                    ThemeCase{"{}", Call()},
                    ThemeCase{"{broken", Call()},
                    ThemeCase{"", Call()}));

TEST(Appearance, OnlyExactLightAndDarkChooseOne) {
  EXPECT_EQ(appearanceFor("light"), Appearance::Light);
  EXPECT_EQ(appearanceFor("dark"), Appearance::Dark);
  // The lookup passes "Dark" on unchanged, and it ends here as System.
  EXPECT_EQ(appearanceFor("Dark"), Appearance::System);
  EXPECT_EQ(appearanceFor("system"), Appearance::System);
  EXPECT_EQ(appearanceFor(std::nullopt), Appearance::System);
}

}  // namespace
}  // namespace tembrix
