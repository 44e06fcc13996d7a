// The page's web process killed from outside (kill -9, as the kernel's
// out-of-memory killer would): the page comes back where it was, with the
// record it stored last; if it keeps dying, a short note takes its place.
#include <signal.h>

#include "tests/integration/app/shell_fixture.h"
#include "tests/support/web_processes.h"

namespace tembrix::test {
namespace {

class CrashRecovery : public ShellFixture {
 protected:
  // Kills the page's web process and waits until the page is back.
  void killAndWaitForThePage() {
    const auto processes = webProcesses();
    ASSERT_EQ(processes.size(), 1u);
    ASSERT_EQ(kill(processes.back(), SIGKILL), 0);
    ASSERT_TRUE(runUntil([&] { return !delegate->game().pageLoaded(); }));
    ASSERT_TRUE(runUntil([&] { return delegate->game().pageLoaded(); })) << "the page never came back";
    ASSERT_TRUE(waitForPage(webView(), "document.readyState === 'complete'"));
    EXPECT_NE(webProcesses(), processes);
  }
  TrayHost host;  // the game lives in the popup
};

TEST_F(CrashRecovery, ThePageComesBackInThePopupWithItsLatestRecordAndTheme) {
  startShell(R"({"snake":3,"prefs":{"theme":"light"}})");
  delegate->statusClicked(Rect{640, 30, 0, 0}, 0);
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  post("store", R"('{"snake":7, "prefs":{"theme":"dark"}}')");
  post("theme", "'light'");  // not stored: the record's theme is the one that counts

  killAndWaitForThePage();
  EXPECT_EQ(page("window.__seen.bestAtStart"), R"({"snake":7,"prefs":{"theme":"dark"}})");
  EXPECT_EQ(page("window.__seen.darkAtStart"), true);
  EXPECT_EQ(delegate->popover().content(), GTK_WIDGET(webView()));
  EXPECT_TRUE(popupVisible());
  EXPECT_TRUE(runUntil([&] { return coloursOnScreen(delegate->popover().window()) > 4; })) << "it paints";
  EXPECT_FALSE(delegate->game().showsCrashNotice());
}

TEST_F(CrashRecovery, ThePageComesBackInTheWindowAndKnowsIt) {
  startShell();
  post("detach", "null");
  GtkWindow* window = delegate->gameWindow();
  ASSERT_NE(window, nullptr);

  killAndWaitForThePage();
  EXPECT_EQ(delegate->gameWindow(), window);
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window)), GTK_WIDGET(webView()));
  EXPECT_TRUE(waitForPage(webView(), "JSON.stringify(window.__seen.windowModes) === '[true]'"));
  EXPECT_EQ(page("window.__seen.bestAtStart"), "{}");
  EXPECT_TRUE(runUntil([&] { return coloursOnScreen(window) > 4; })) << "it paints";
}

TEST_F(CrashRecovery, APageThatKeepsDyingGivesWayToANote) {
  startShell();
  post("detach", "null");
  GtkWindow* window = delegate->gameWindow();
  ASSERT_NE(window, nullptr);
  for (int death = 1; death <= 3; ++death) {
    SCOPED_TRACE(death);
    killAndWaitForThePage();
  }
  const auto processes = webProcesses();
  ASSERT_EQ(processes.size(), 1u);
  ASSERT_EQ(kill(processes.back(), SIGKILL), 0);
  ASSERT_TRUE(runUntil([&] { return delegate->game().showsCrashNotice(); }));
  runFor(std::chrono::milliseconds(1000));
  EXPECT_FALSE(delegate->game().pageLoaded()) << "no fourth reload within the minute";
  EXPECT_TRUE(webProcesses().empty());
  EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(webView()))),
               "The games stopped unexpectedly several times in a row. Quit Tembrix and open it again.");
  EXPECT_TRUE(runUntil([&] { return coloursOnScreen(window) > 2; })) << "the note is drawn, not a blank view";
}

}  // namespace
}  // namespace tembrix::test
