// The status menu as a tray host shows it over dbusmenu, and its actions.
#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

class Menu : public ShellFixture {
 protected:
  void SetUp() override {
    startShell(R"({"snake":9,"prefs":{"theme":"light"}})");
    item = host.waitForItem();
  }
  int idOf(const std::string& label) {
    for (const auto& entry : host.menu(item)) {
      if (entry.label == label) return entry.id;
    }
    return -1;
  }
  TrayHost host;
  std::string item;
};

TEST_F(Menu, ShowsTheSevenEntries) {
  const auto entries = host.menu(item);
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[0].label, "Tembrix v" TEMBRIX_VERSION);
  EXPECT_FALSE(entries[0].enabled);
  EXPECT_EQ(entries[1].label, "Check for Updates\u2026");
  EXPECT_TRUE(entries[1].enabled);
  EXPECT_EQ(entries[2].type, "separator");
  EXPECT_EQ(entries[3].label, "Open at Login");
  EXPECT_NE(entries[3].toggleState, -1);
  EXPECT_EQ(entries[4].label, "Reset High Scores");
  EXPECT_EQ(entries[5].type, "separator");
  EXPECT_EQ(entries[6].label, "Quit Tembrix");
  EXPECT_EQ(entries[6].shortcut, (std::vector<std::string>{"Control", "q"}));
}

TEST_F(Menu, ResetHighScoresEmptiesTheRecordForEveryLaterLoad) {
  page("(localStorage.setItem('tembrix-best', '{\"snake\":9}'), true)");
  const auto loadsBefore = delegate->game().pageLoaded();
  ASSERT_TRUE(loadsBefore);
  host.activateMenuItem(item, idOf("Reset High Scores"));

  EXPECT_EQ(storedOnDisk("tembrix-best"), std::nullopt);
  ASSERT_TRUE(waitForPage(webView(), "window.__seen && window.__seen.bestAtStart === '{}'"));
  EXPECT_EQ(page("localStorage.getItem('tembrix-best')"), nullptr);

  // The page stores new scores; a reload in this run still starts empty.
  post("store", R"('{"snake":1}')");
  page("(location.reload(), true)");
  runFor(std::chrono::milliseconds(300));
  ASSERT_TRUE(waitForPage(webView(), "window.__seen && window.__seen.bestAtStart === '{}'"));
  EXPECT_EQ(storedOnDisk("tembrix-best"), R"({"snake":1})");
}

}  // namespace
}  // namespace tembrix::test

namespace tembrix::test {
namespace {

TEST_F(Menu, OpenAtLoginFollowsTheAutostartEntry) {
  const auto entry = std::filesystem::path(g_get_user_config_dir()) / "autostart" / "tembrix.desktop";
  std::filesystem::remove(entry);
  const int id = idOf("Open at Login");
  EXPECT_EQ(host.menu(item)[3].toggleState, 0);

  host.activateMenuItem(item, id);
  ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(entry); }));
  EXPECT_EQ(host.menu(item)[3].toggleState, 1);

  // Switched off elsewhere (the desktop's own settings): the menu reads it anew.
  writeFile(entry, readFile(entry) + "Hidden=true\n");
  EXPECT_EQ(host.menu(item)[3].toggleState, 0);

  host.activateMenuItem(item, id);  // not enabled, so this registers again
  ASSERT_TRUE(runUntil([&] { return host.menu(item)[3].toggleState == 1; }));
  host.activateMenuItem(item, id);
  EXPECT_TRUE(runUntil([&] { return !std::filesystem::exists(entry); }));
  EXPECT_EQ(host.menu(item)[3].toggleState, 0);
}

}  // namespace
}  // namespace tembrix::test
