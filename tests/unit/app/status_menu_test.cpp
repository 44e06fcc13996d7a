/*
 * Checks the status menu as plain data, without showing it. One table compares the titles in both
 * languages, with and without an update on offer; a second test looks at actions, enabled and
 * checked states and the quit key by position. Moving an entry therefore means changing both.
 */
#include <gtest/gtest.h>

#include "common/language.h"
#include "app/status_menu.h"

namespace tembrix {
namespace {

// Separators become dashes, so one comparison covers the titles, their order and the grouping.
std::vector<std::string> titles(const std::vector<MenuEntry>& menu) {
  std::vector<std::string> out;
  for (const auto& entry : menu) out.push_back(entry.separator ? "---" : entry.title);
  return out;
}

struct MenuCase {
  bool turkish;
  std::optional<std::string> updateVersion;
  std::vector<std::string> expected;
};

void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << (c.turkish ? "tr" : "en") << "/" << c.updateVersion.value_or("no update");
}

class StatusMenu : public testing::TestWithParam<MenuCase> {};

TEST_P(StatusMenu, OpensWithTheGameEntryThenHasTheSevenEntriesInOrder) {
  // The language is a global that buildStatusMenu reads while it makes the titles. It is set back
  // before the comparison, so later tests find English again.
  shellTurkish = GetParam().turkish;
  const auto menu = buildStatusMenu("1.2.3", GetParam().updateVersion, false);
  shellTurkish = false;
  EXPECT_EQ(titles(menu), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusMenu,
    testing::Values(
        MenuCase{false, std::nullopt,
                 {"Open Tembrix", "---", "Tembrix v1.2.3", "Check for Updates\u2026", "---", "Open at Login",
                  "Reset High Scores", "---", "Quit Tembrix"}},
        MenuCase{false, "2.0",
                 {"Open Tembrix", "---", "Tembrix v1.2.3", "Download Version 2.0\u2026", "---", "Open at Login",
                  "Reset High Scores", "---", "Quit Tembrix"}},
        MenuCase{true, std::nullopt,
                 {"Tembrix'i Aç", "---", "Tembrix v1.2.3", "Güncellemeleri denetle", "---", "Başlangıçta aç",
                  "Rekorları sıfırla", "---", "Çıkış"}},
        MenuCase{true, "2.0",
                 {"Tembrix'i Aç", "---", "Tembrix v1.2.3", "Yeni sürüm v2.0 indir\u2026", "---", "Başlangıçta aç",
                  "Rekorları sıfırla", "---", "Çıkış"}}));

TEST(StatusMenuEntries, ActionsStatesAndKeys) {
  const auto menu = buildStatusMenu("", std::nullopt, true);
  // Six titled entries and three separators. The test stops here on another size, as the checks
  // below index up to 8.
  ASSERT_EQ(menu.size(), 9u);
  EXPECT_EQ(menu[0].action, MenuAction::OpenGame);
  EXPECT_TRUE(menu[0].enabled);
  EXPECT_TRUE(menu[1].separator);
  EXPECT_EQ(menu[2].title, "Tembrix v");
  EXPECT_FALSE(menu[2].enabled);  // the version line has no action
  EXPECT_EQ(menu[3].action, MenuAction::ManualUpdateCheck);
  EXPECT_EQ(menu[5].action, MenuAction::ToggleLaunchAtLogin);
  // Compared as an optional, so an entry that is merely unchecked differs from one that has no
  // check state at all.
  EXPECT_EQ(menu[5].checked, std::optional<bool>(true));
  EXPECT_EQ(buildStatusMenu("", std::nullopt, false)[5].checked, std::optional<bool>(false));
  EXPECT_EQ(menu[6].action, MenuAction::ResetScores);
  EXPECT_EQ(menu[8].action, MenuAction::Quit);
  EXPECT_EQ(menu[8].keyEquivalent, "q");
  // An available version replaces the update check in the same slot, so the positions of the other
  // entries stay as they are.
  EXPECT_EQ(buildStatusMenu("", "3.1", false)[3].action, MenuAction::OpenUpdate);
}

}  // namespace
}  // namespace tembrix
