// The status menu as a tray host shows it over dbusmenu, and its actions.
#include "app/x11_time.h"
#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

class Menu : public ShellFixture {
 protected:
  void SetUp() override {
    startShell(R"({"snake":9,"prefs":{"theme":"light"}})");
    item = host.waitForItem();
  }
  // Fetches the menu anew on each call and finds the entry by its label, so callers don't depend
  // on its position. Gives -1 when no label matches.
  int idOf(const std::string& label) {
    for (const auto& entry : host.menu(item)) {
      if (entry.label == label) return entry.id;
    }
    return -1;
  }
  TrayHost host;
  std::string item;
};

TEST_F(Menu, ShowsTheGameEntryThenTheSevenEntries) {
  const auto entries = host.menu(item);
  // Nine rows: the game entry, the separator below it, and the seven others, two of which are
  // separators themselves.
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries[0].label, "Open Tembrix");
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_EQ(entries[1].type, "separator");
  EXPECT_EQ(entries[2].label, "Tembrix v" TEMBRIX_VERSION);
  EXPECT_FALSE(entries[2].enabled);
  EXPECT_EQ(entries[3].label, "Check for Updates\u2026");
  EXPECT_TRUE(entries[3].enabled);
  EXPECT_EQ(entries[4].type, "separator");
  EXPECT_EQ(entries[5].label, "Open at Login");
  // Either on or off will do here, since this test does not set the autostart state; only an entry
  // without a toggle fails.
  EXPECT_NE(entries[5].toggleState, -1);
  EXPECT_EQ(entries[6].label, "Reset High Scores");
  EXPECT_EQ(entries[7].type, "separator");
  EXPECT_EQ(entries[8].label, "Quit Tembrix");
  EXPECT_EQ(entries[8].shortcut, (std::vector<std::string>{"Control", "q"}));
}

TEST_F(Menu, OpenTembrixOpensThePopupWhereTheIconWasAndKeepsItOpen) {
  host.click(item, "Activate", 900, 20);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  // Closed first, so the popup seen next can only have been opened by the menu entry.
  delegate->popover().close();

  // A host that shows the menu on a single click: the entry is the way in.
  host.activateMenuItem(item, idOf("Open Tembrix"));
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  GtkWindow* popup = delegate->popover().window();
  EXPECT_TRUE(runUntil([&] { return activeWindow() == xid(popup); }));
  // The popup is 460 wide and centred on the click at x 900, so it spans 670 to 1130, with its top
  // at the click's y of 20.
  EXPECT_EQ(delegate->popover().geometry().frame, (Rect{900 - 230, 20, 460, 760}));
  EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(webView())); }));

  // Chosen again while it is open, it stays open.
  host.activateMenuItem(item, idOf("Open Tembrix"));
  // An entry that toggled the popup would have closed it within this time.
  runFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(popupVisible());
}

TEST_F(Menu, OpenTembrixWithoutAClickYetUsesThePanelCorner) {
  host.activateMenuItem(item, idOf("Open Tembrix"));
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  // The test screen is 1280 x 1024 with no panel: the top right corner.
  EXPECT_EQ(delegate->popover().geometry().frame, (Rect{1280 - 460, 0, 460, 760}));
  EXPECT_TRUE(delegate->popover().geometry().atCorner);
}

TEST_F(Menu, OpenTembrixBringsTheDetachedWindowForward) {
  post("detach", "null");
  GtkWindow* window = delegate->gameWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(window); }));
  // A second window takes the focus away, so the wait after the menu choice passes only if the
  // entry gives it back to the game window.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(other);
  gtk_widget_realize(other);
  // Window managers may refuse to activate a window presented with an outdated timestamp, hence
  // the explicit time.
  gtk_window_present_with_time(GTK_WINDOW(other), presentationTime(other));
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(GTK_WINDOW(other)); }));

  host.activateMenuItem(item, idOf("Open Tembrix"));
  EXPECT_TRUE(runUntil([&] { return activeWindow() == xid(window); }));
  EXPECT_FALSE(popupVisible());
  EXPECT_EQ(delegate->gameWindow(), window);
  gtk_widget_destroy(other);
}

TEST_F(Menu, ResetHighScoresEmptiesTheRecordForEveryLaterLoad) {
  // Plants a copy in the page's own storage, which the reset must clear along with the settings
  // file. The trailing true gives the script a plain value to return.
  page("(localStorage.setItem('tembrix-best', '{\"snake\":9}'), true)");
  const auto loadsBefore = delegate->game().pageLoaded();
  ASSERT_TRUE(loadsBefore);
  host.activateMenuItem(item, idOf("Reset High Scores"));

  // A new store reads the file from disk, so this checks what was saved and not what the running
  // shell holds in memory.
  EXPECT_EQ(DefaultsStore(dir.path() / "defaults.json").stringForKey("tembrix-best"), std::nullopt);
  ASSERT_TRUE(waitForPage(webView(), "window.__seen && window.__seen.bestAtStart === '{}'"));
  EXPECT_EQ(page("localStorage.getItem('tembrix-best')"), nullptr);

  // The page stores new scores; a reload in this run still starts empty.
  post("store", R"('{"snake":1}')");
  page("(location.reload(), true)");
  // The page from before the reload already has '{}' as its starting record, so without this pause
  // the wait below could pass on the old page.
  runFor(std::chrono::milliseconds(300));
  ASSERT_TRUE(waitForPage(webView(), "window.__seen && window.__seen.bestAtStart === '{}'"));
  // The new score is on disk even though the reloaded page started empty: for the rest of this
  // run, reloads don't start from the stored record.
  EXPECT_EQ(DefaultsStore(dir.path() / "defaults.json").stringForKey("tembrix-best"), R"({"snake":1})");
}

}  // namespace
}  // namespace tembrix::test

namespace tembrix::test {
namespace {

TEST_F(Menu, OpenAtLoginFollowsTheAutostartEntry) {
  const auto entry = std::filesystem::path(g_get_user_config_dir()) / "autostart" / "tembrix.desktop";
  // Starts from a known state, whatever an earlier test left in the autostart folder.
  std::filesystem::remove(entry);
  // Looked up once and used for all three activations, so the id has to stay the same while the
  // toggle changes.
  const int id = idOf("Open at Login");
  EXPECT_EQ(host.menu(item)[5].toggleState, 0);

  host.activateMenuItem(item, id);
  ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(entry); }));
  EXPECT_EQ(host.menu(item)[5].toggleState, 1);

  // Switched off elsewhere (the desktop's own settings): the menu reads it anew.
  writeFile(entry, readFile(entry) + "Hidden=true\n");
  // The file still exists, so the state must come from its contents and not merely from its
  // presence.
  EXPECT_EQ(host.menu(item)[5].toggleState, 0);

  host.activateMenuItem(item, id);  // not enabled, so this registers again
  // Waits on the toggle because the file was there all along, and its existence would prove
  // nothing.
  ASSERT_TRUE(runUntil([&] { return host.menu(item)[5].toggleState == 1; }));
  host.activateMenuItem(item, id);
  EXPECT_TRUE(runUntil([&] { return !std::filesystem::exists(entry); }));
  EXPECT_EQ(host.menu(item)[5].toggleState, 0);
}

}  // namespace
}  // namespace tembrix::test
