// Sign-in URLs handed to the running shell reach the page unchanged and bring
// the game forward where it is.
#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

// Both members are built before SetUp runs, so the tray host is already there when the shell
// starts. Each test begins once the shell's item has shown up.
class Callback : public ShellFixture {
 protected:
  void SetUp() override {
    startShell();
    item = host.waitForItem();
  }
  TrayHost host;
  std::string item;
};

// The quotes, the backslash and the fragment would break or change the address if it were pasted
// unescaped into a script, so the page must report exactly this string.
const char* kTricky = "tembrix://signin/done?user=O'Brien&note=\"quoted\"&path=a\\b#frag";

TEST_F(Callback, TheFirstTembrixUrlReachesThePageAndOpensThePopup) {
  // One call yields one address: the https one is passed over, kTricky is taken, and the second
  // tembrix one is dropped.
  delegate->openURLs({"https://example.org/x", kTricky, "tembrix://second"});
  ASSERT_TRUE(waitForPage(webView(), "window.__seen.auth.length > 0"));
  EXPECT_EQ(page("window.__seen.auth"), nlohmann::json::array({kTricky}));
  EXPECT_TRUE(runUntil([&] { return popupVisible(); }));
  EXPECT_TRUE(runUntil([&] { return activeWindow() == xid(delegate->popover().window()); }));

  // With the popup open it stays open.
  delegate->openURLs({"tembrix://again"});
  ASSERT_TRUE(waitForPage(webView(), "window.__seen.auth.length == 2"));
  EXPECT_TRUE(popupVisible());
}

TEST_F(Callback, OtherSchemesAndLetterCaseAreIgnored) {
  delegate->openURLs({"Tembrix://signin", "https://tembrix.app/", "mailto:a@b.c"});
  // Something that must not happen can't be waited for, so a late delivery gets 300 ms to show
  // itself.
  runFor(std::chrono::milliseconds(300));
  EXPECT_EQ(page("window.__seen.auth"), nlohmann::json::array());
  EXPECT_FALSE(popupVisible());
}

TEST_F(Callback, WhileDetachedTheWindowComesForwardAndNoPopupOpens) {
  post("detach", "null");
  ASSERT_NE(delegate->gameWindow(), nullptr);
  delegate->openURLs({"tembrix://signin?ok=1"});
  ASSERT_TRUE(waitForPage(webView(), "window.__seen.auth.length > 0"));
  EXPECT_FALSE(popupVisible());
  EXPECT_TRUE(runUntil([&] { return activeWindow() == xid(delegate->gameWindow()); }));
  EXPECT_TRUE(runUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(webView())); }));
}

// Kept apart from Callback, whose SetUp would already have started the shell and waited for it.
class EarlyCallback : public ShellFixture {};

TEST_F(EarlyCallback, AUrlBeforeThePageLoadedIsHandedOverOnceItHas) {
  startShell(std::nullopt, "page", /*waitForLoad=*/false);
  ASSERT_FALSE(delegate->game().pageLoaded());
  delegate->openURLs({"tembrix://first"});
  delegate->openURLs({"tembrix://early"});
  waitForPageReady();
  ASSERT_TRUE(waitForPage(webView(), "window.__seen && window.__seen.auth.length > 0"));
  // Both calls came before the load, and the later address replaced the earlier one instead of
  // queuing behind it.
  EXPECT_EQ(page("window.__seen.auth"), nlohmann::json::array({"tembrix://early"}));
}

}  // namespace
}  // namespace tembrix::test
