// The game moving between the popup and its own window, the page's close
// request, and web links opened from the page.
#include <functional>

#include "app/x11_time.h"
#include "game/defaults_store.h"
#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

class Window : public ShellFixture {
 protected:
  void SetUp() override {
    startShell();
    item = host.waitForItem();
    page("window.__seen.loadMark = Math.random()");
    loadMark = page("window.__seen.loadMark");
  }
  // The page was not reloaded: the mark set after the first load is still there.
  void expectSamePage() { EXPECT_EQ(page("window.__seen.loadMark"), loadMark); }
  int ticks() { return page("window.__seen.ticks").get<int>(); }
  void expectStillRunning() {
    const int before = ticks();
    EXPECT_TRUE(runUntil([&] { return ticks() > before; }));
  }

  TrayHost host;
  std::string item;
  nlohmann::json loadMark;
};

TEST_F(Window, DetachAndAttachMoveTheRunningPage) {
  host.click(item, "Activate", 600, 30);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));

  post("detach", "null");
  ASSERT_NE(delegate->gameWindow(), nullptr);
  GtkWindow* window = delegate->gameWindow();
  EXPECT_FALSE(popupVisible());
  EXPECT_STREQ(gtk_window_get_title(window), "Tembrix");
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(window); }));
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  EXPECT_EQ(width, 560);
  EXPECT_EQ(height, 780);
  EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(window));
  EXPECT_TRUE(gtk_window_get_resizable(window));
  EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(webView())); }));
  EXPECT_EQ(page("window.__seen.windowModes"), nlohmann::json::parse("[true]"));
  expectStillRunning();
  expectSamePage();
  EXPECT_TRUE(runUntil([&] { return coloursOnScreen(window) > 4; })) << "the moved page paints";

  // A left click while detached brings the window forward; the popup stays closed.
  host.click(item, "Activate", 600, 30);
  runFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(popupVisible());
  EXPECT_EQ(delegate->gameWindow(), window);

  post("attach", "{}");
  EXPECT_EQ(delegate->gameWindow(), nullptr);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  EXPECT_EQ(delegate->popover().content(), GTK_WIDGET(webView()));
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(delegate->popover().window()); }));
  EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(webView())); }));
  EXPECT_EQ(page("window.__seen.windowModes"), nlohmann::json::parse("[true,false]"));
  expectStillRunning();
  expectSamePage();
  EXPECT_TRUE(runUntil([&] { return coloursOnScreen(delegate->popover().window()) > 4; }));

  // Each detach makes a fresh window of the first size.
  post("detach", "null");
  ASSERT_NE(delegate->gameWindow(), nullptr);
  gtk_window_resize(delegate->gameWindow(), 900, 900);
  post("attach", "null");
  post("detach", "null");
  ASSERT_TRUE(runUntil([&] { return delegate->gameWindow() && gtk_widget_get_mapped(GTK_WIDGET(delegate->gameWindow())); }));
  gtk_window_get_size(delegate->gameWindow(), &width, &height);
  EXPECT_EQ(width, 560);
  EXPECT_EQ(height, 780);
}

// However the game comes back from its window, the popup opens at its own
// size again, not at the size the game had in the window.
TEST_F(Window, ThePopupKeepsItsSizeAfterEveryWayBack) {
  GtkWindow* popup = delegate->popover().window();
  // Where the window manager has put it: at the click, at its own size.
  const Rect expected{600 - 230, 30, 460, 760};
  const auto popupWhereExpected = [&] {
    return runUntil([&] { return popupVisible() && frameOnScreen(popup) == expected; }, std::chrono::seconds(5));
  };
  const auto shown = [&] {
    const Rect frame = frameOnScreen(popup);
    return std::to_string(frame.x) + "," + std::to_string(frame.y) + " " + std::to_string(frame.width) + "x" +
           std::to_string(frame.height);
  };
  const struct {
    const char* way;
    std::function<void()> back;
  } ways[] = {
      {"attach", [&] { post("attach", "null"); }},
      {"close", [&] { post("close", "null"); }},
      {"window closed", [&] { requestClose(delegate->gameWindow()); }},
  };
  host.click(item, "Activate", 600, 30);
  ASSERT_TRUE(popupWhereExpected()) << "before any detach: " << shown();
  for (const auto& way : ways) {
    post("detach", "null");
    GtkWindow* window = delegate->gameWindow();
    ASSERT_NE(window, nullptr) << way.way;
    ASSERT_TRUE(runUntil([&] { return frameOnScreen(window).width == 560; })) << way.way;
    gtk_window_resize(window, 900, 900);  // the user made it larger
    ASSERT_TRUE(runUntil([&] { return frameOnScreen(window).width == 900; })) << way.way;

    way.back();
    ASSERT_TRUE(runUntil([&] { return delegate->gameWindow() == nullptr; })) << way.way;
    if (!popupVisible()) host.click(item, "Activate", 600, 30);
    EXPECT_TRUE(popupWhereExpected()) << "after " << way.way << " the popup is at " << shown();
  }
}

TEST_F(Window, AttachInThePopupDoesNothing) {
  post("attach", "null");
  runFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(popupVisible());
  EXPECT_EQ(page("window.__seen.windowModes"), nlohmann::json::array());
}

TEST_F(Window, DetachWhileDetachedKeepsTheOneWindow) {
  post("detach", "null");
  GtkWindow* window = delegate->gameWindow();
  post("detach", "null");
  EXPECT_EQ(delegate->gameWindow(), window);
  EXPECT_EQ(page("window.__seen.windowModes"), nlohmann::json::parse("[true,true]"));
}

TEST_F(Window, ClosingTheWindowReturnsTheGameToTheClosedPopup) {
  post("detach", "null");
  GtkWindow* window = delegate->gameWindow();
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(window); }));
  requestClose(window);
  ASSERT_TRUE(runUntil([&] { return delegate->gameWindow() == nullptr; }));
  EXPECT_FALSE(popupVisible());
  EXPECT_EQ(page("window.__seen.windowModes"), nlohmann::json::parse("[true,false]"));
  expectSamePage();

  host.click(item, "Activate", 600, 30);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  EXPECT_EQ(delegate->popover().content(), GTK_WIDGET(webView()));
  expectStillRunning();
}

// Where the keyboard reaches the window late (a layer-shell popup hands it on),
// the page is focused again once the window is active; closing the window
// after that still brings the game back, running, to the popup.
TEST_F(Window, ClosingTheWindowAfterItWasRefocusedReturnsTheGame) {
  post("detach", "null");
  GtkWindow* window = delegate->gameWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(window); }));
  // Another window takes the front; the game's window comes back to it.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(other);
  gtk_widget_realize(other);
  gtk_window_present_with_time(GTK_WINDOW(other), presentationTime(other));
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(GTK_WINDOW(other)); }));
  delegate->refocusWhenActive(window);
  gtk_window_present_with_time(window, presentationTime(GTK_WIDGET(window)));
  ASSERT_TRUE(runUntil([&] { return activeWindow() == xid(window) && gtk_window_is_active(window); }));
  EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(webView())); }));
  gtk_widget_destroy(other);

  requestClose(window);
  ASSERT_TRUE(runUntil([&] { return delegate->gameWindow() == nullptr; })) << "the window went without the shell";
  EXPECT_EQ(delegate->popover().content(), GTK_WIDGET(webView()));
  EXPECT_EQ(page("window.__seen.windowModes"), nlohmann::json::parse("[true,false]"));
  expectSamePage();
  host.click(item, "Activate", 600, 30);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  expectStillRunning();
}

TEST_F(Window, ThePageCloseRequestClosesWhereverTheGameIs) {
  host.click(item, "Activate", 600, 30);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  post("close", "null");
  EXPECT_FALSE(popupVisible());

  post("detach", "null");
  ASSERT_NE(delegate->gameWindow(), nullptr);
  post("close", "'anything'");
  EXPECT_EQ(delegate->gameWindow(), nullptr);
  runFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(popupVisible());
  EXPECT_EQ(page("window.__seen.windowModes"), nlohmann::json::parse("[true,false]"));
}

TEST_F(Window, StoreKeepsTheTextExactly) {
  post("store", R"('{"snake": 4, "prefs":{"theme":"dark"}}  ')");
  EXPECT_EQ(storedOnDisk("tembrix-best"),
            R"({"snake": 4, "prefs":{"theme":"dark"}}  )");
  post("store", "{snake: 5}");  // an object, not its text: nothing is stored
  EXPECT_EQ(storedOnDisk("tembrix-best"),
            R"({"snake": 4, "prefs":{"theme":"dark"}}  )");
}

// A desktop entry in the test session's data folder takes web and mail links
// and writes each address it gets to a file.
class OpenLinks : public Window {
 protected:
  void SetUp() override {
    log = installLinkHandler(dir.path());
    Window::SetUp();
  }
  std::string opened() { return readFile(log); }
  std::filesystem::path log;
};

TEST_F(OpenLinks, OnlyWebLinksReachTheDefaultHandler) {
  post("open", "'mailto:someone@example.org'");
  post("open", "'file:///etc/hostname'");
  post("open", "'javascript:alert(1)'");
  post("open", "'https://tembrix.app/about?x=1'");
  post("open", "'http://127.0.0.1:9/page'");
  ASSERT_TRUE(runUntil([&] { return opened().find("http://127.0.0.1:9/page") != std::string::npos; }));
  EXPECT_EQ(opened(), "https://tembrix.app/about?x=1\nhttp://127.0.0.1:9/page\n");
}

}  // namespace
}  // namespace tembrix::test
