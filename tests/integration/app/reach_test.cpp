// Ways to the game besides a click on the icon, and what happens when there
// is no tray: a second start shows the game, the host's activation token goes
// with the window it asked for, an item the watcher drops comes back, and
// without any tray the game's window is the app.
#include <filesystem>

#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

class SecondStart : public ShellFixture {
 protected:
  void SetUp() override {
    startShell();
    item = host.waitForItem();
    ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Tray; }));
  }
  TrayHost host;
  std::string item;
};

TEST_F(SecondStart, ShowsThePopupWhereTheIconWasLastClicked) {
  host.click(item, "Activate", 900, 20);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  delegate->popover().close();

  delegate->startedAgain({}, "");
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  GtkWindow* popup = delegate->popover().window();
  EXPECT_TRUE(runUntil([&] { return activeWindow() == xid(popup); }));
  EXPECT_TRUE(runUntil([&] { return frameOnScreen(popup) == Rect{900 - 230, 20, 460, 760}; }))
      << frameOnScreen(popup).x << "," << frameOnScreen(popup).y;
  EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(webView())); }));

  // Again while it is open: it stays open, in front.
  delegate->startedAgain({}, "");
  runFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(popupVisible());
  EXPECT_EQ(activeWindow(), xid(popup));
}

TEST_F(SecondStart, BeforeAnyClickUsesTheCornerNextToThePanel) {
  BottomPanel panel(32);
  delegate->startedAgain({}, "");
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  GtkWindow* popup = delegate->popover().window();
  // 1280 x 1024 with a 32 pixel panel at the bottom: the bottom right corner, above the panel.
  EXPECT_TRUE(runUntil([&] { return frameOnScreen(popup) == Rect{1280 - 460, 1024 - 32 - 760, 460, 760}; }))
      << frameOnScreen(popup).x << "," << frameOnScreen(popup).y;
  EXPECT_TRUE(delegate->popover().geometry().atCorner);
  EXPECT_EQ(delegate->popover().geometry().panelEdge, ScreenEdge::Bottom);
}

TEST_F(SecondStart, BringsTheDetachedWindowForward) {
  post("detach", "null");
  GtkWindow* window = delegate->gameWindow();
  ASSERT_NE(window, nullptr);
  delegate->popover().showAt(Rect{600, 30, 0, 0});  // something else in front
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(delegate->popover().window()); }));
  delegate->popover().close();

  delegate->startedAgain({}, "");
  EXPECT_TRUE(runUntil([&] { return activeWindow() == xid(window); }));
  EXPECT_FALSE(popupVisible());
  EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(webView())); }));
}

TEST_F(SecondStart, FromTheLoginItemShowsNothing) {
  StartArguments atLogin;
  atLogin.atLogin = true;
  delegate->startedAgain(atLogin, "");
  runFor(std::chrono::milliseconds(400));
  EXPECT_FALSE(popupVisible());
  EXPECT_EQ(delegate->gameWindow(), nullptr);
}

// The token of the launch or click reaches the window manager with the
// window it asked for: the window carries it as its startup id when it
// appears, and GTK then ends that startup sequence with a "remove" message.
bool sawRemoval(StartupMessages& messages, const std::string& id) {
  return runUntil([&] {
    for (const auto& message : messages.read()) {
      if (message == "remove: ID=\"" + id + "\"") return true;
    }
    return false;
  });
}

TEST_F(SecondStart, GivesItsTokenToTheWindowItShows) {
  StartupMessages messages;
  delegate->startedAgain({}, "launcher-token-1_TIME4242");
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  EXPECT_TRUE(sawRemoval(messages, "launcher-token-1_TIME4242"));
}

TEST_F(SecondStart, TheHostsActivationTokenGoesWithItsClick) {
  StartupMessages messages;
  host.provideActivationToken(item, "host-token-7");
  host.click(item, "Activate", 700, 20);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  EXPECT_TRUE(sawRemoval(messages, "host-token-7"));

  // Detached, the window takes the next one; a click without a token sends none.
  post("detach", "null");
  ASSERT_NE(delegate->gameWindow(), nullptr);
  host.provideActivationToken(item, "host-token-8");
  host.click(item, "Activate", 700, 20);
  EXPECT_TRUE(sawRemoval(messages, "host-token-8"));
  const size_t sent = messages.read().size();
  host.click(item, "Activate", 700, 20);
  runFor(std::chrono::milliseconds(300));
  EXPECT_EQ(messages.read().size(), sent);
}

class Registration : public SecondStart {};

TEST_F(Registration, AnItemTheWatcherDropsRegistersAgain) {
  const std::string path = item + "/StatusNotifierItem";
  for (const std::string& reported : {item, path}) {
    const size_t before = host.registeredItems().size();
    host.dropItem(reported);
    EXPECT_TRUE(runUntil([&] { return host.registeredItems().size() == before + 1; }, std::chrono::seconds(10)))
        << "dropped as " << reported;
    EXPECT_EQ(host.registeredItems().back(), item);
  }
  // Another program's item leaving is none of its business.
  const size_t before = host.registeredItems().size();
  host.dropItem("org.kde.StatusNotifierItem-1-1");
  runFor(std::chrono::milliseconds(2500));
  EXPECT_EQ(host.registeredItems().size(), before);
}

class NoTray : public ShellFixture {
 protected:
  nlohmann::json modes() { return page("window.__seen.windowModes"); }
};

TEST_F(NoTray, TheGamesWindowIsTheAppUntilATrayComes) {
  startShell();
  ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Windowed; }));
  ASSERT_TRUE(runUntil([&] { return delegate->gameWindow() != nullptr; }));
  GtkWindow* window = delegate->gameWindow();
  EXPECT_TRUE(runUntil([&] { return activeWindow() == xid(window); }));
  EXPECT_TRUE(waitForPage(webView(), "window.__seen.windowModes.includes(true)"));
  EXPECT_EQ(page("window.__canAttach"), false);
  EXPECT_TRUE(runUntil([&] { return coloursOnScreen(window) > 4; })) << "the page paints in the window";

  // "attach" has nowhere to go: the game stays; "detach" keeps the one window.
  post("attach", "null");
  runFor(std::chrono::milliseconds(300));
  EXPECT_EQ(delegate->gameWindow(), window);
  EXPECT_FALSE(popupVisible());
  for (const auto& mode : modes()) EXPECT_EQ(mode, true) << "the page heard it left the window";
  post("detach", "null");
  EXPECT_EQ(delegate->gameWindow(), window);

  // A tray that comes later gets the icon at once; the window stays, and may go back now.
  TrayHost host;
  const std::string item = host.waitForItem();
  ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Tray; }));
  EXPECT_TRUE(waitForPage(webView(), "window.__canAttach === true"));
  EXPECT_EQ(delegate->gameWindow(), window);
  post("attach", "null");
  EXPECT_TRUE(runUntil([&] { return delegate->gameWindow() == nullptr && popupVisible(); }));
}

TEST_F(NoTray, TheLoginItemWaitsForATray) {
  const auto entry = std::filesystem::path(g_get_user_config_dir()) / "autostart" / "tembrix.desktop";
  std::filesystem::remove(entry);
  firstStart = true;
  startShell();
  ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Windowed; }));
  runFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(entry)) << "a start without a tray registered the login item";
  EXPECT_FALSE(DefaultsStore(dir.path() / "defaults.json").boolForKey("launchAtLoginConfigured"));

  TrayHost host;
  ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Tray; }));
  EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(entry); }));
  EXPECT_TRUE(runUntil(
      [&] { return DefaultsStore(dir.path() / "defaults.json").boolForKey("launchAtLoginConfigured"); }));
  std::filesystem::remove(entry);
}

TEST_F(NoTray, AtLoginThePanelThatComesLateGetsTheIconAndNoWindowOpens) {
  startedAtLogin = true;
  startShell();
  runFor(std::chrono::seconds(1));
  EXPECT_EQ(delegate->mode(), ShellMode::Deciding);
  EXPECT_EQ(delegate->gameWindow(), nullptr);
  EXPECT_FALSE(popupVisible());

  TrayHost host;
  host.waitForItem();
  ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Tray; }));
  runFor(std::chrono::milliseconds(300));
  EXPECT_EQ(delegate->gameWindow(), nullptr);
  EXPECT_FALSE(popupVisible());
}

TEST_F(NoTray, AnXEmbedTrayIsATrayAndItsLossFallsBackToTheWindow) {
  // trayer is a system tray of the XEmbed kind only.
  GError* error = nullptr;
  GObjectPtr<GSubprocess> tray(g_subprocess_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE, &error, "trayer",
                                                "--SetDockType", "true", nullptr));
  ASSERT_TRUE(tray) << error->message;
  startShell();
  ASSERT_TRUE(runUntil([&] { return delegate->statusItem()->xembedIconEmbedded(); }));
  ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Tray; }));
  // Before the tray came there may have been a window; it can go back now.
  if (delegate->gameWindow()) post("attach", "null");

  g_subprocess_force_exit(tray.get());
  g_subprocess_wait(tray.get(), nullptr, nullptr);
  // A panel that restarts is given time to come back...
  runFor(std::chrono::seconds(2));
  EXPECT_EQ(delegate->mode(), ShellMode::Tray);
  EXPECT_EQ(delegate->gameWindow(), nullptr);
  // ...one that stays away leaves the game in its window.
  EXPECT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Windowed; }, std::chrono::seconds(20)));
  ASSERT_TRUE(runUntil([&] { return delegate->gameWindow() != nullptr; }));
  EXPECT_TRUE(runUntil([&] { return activeWindow() == xid(delegate->gameWindow()); }));
}

}  // namespace
}  // namespace tembrix::test
