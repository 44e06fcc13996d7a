// Reset High Scores clears the page's own storage whether or not a page is
// loaded at that moment, loads the page again with an empty record, and gives
// the look back to the desktop.
#include <signal.h>

#include <functional>

#include "tests/integration/app/shell_fixture.h"
#include "tests/support/web_processes.h"

namespace tembrix::test {
namespace {

constexpr const char* kStoredRecord = R"({"snake":9,"prefs":{"theme":"dark"}})";

struct ResetCase {
  const char* when;
  // Leaves the page in the state the reset meets.
  std::function<void(GamePage&, WebKitWebView*)> before;
};

void PrintTo(const ResetCase& c, std::ostream* out) { *out << c.when; }

class ResetScores : public ShellFixture, public testing::WithParamInterface<ResetCase> {};

TEST_P(ResetScores, TheOldScoresAndThemeDoNotComeBack) {
  startShell(std::string(kStoredRecord));
  ASSERT_EQ(page("window.__seen.darkAtStart"), true);
  // What the page itself keeps, as the game page does.
  ASSERT_EQ(page("localStorage.setItem('tembrix-best', '{\"snake\":9}'), localStorage.getItem('tembrix-best')"),
            "{\"snake\":9}");

  GetParam().before(delegate->game(), webView());
  delegate->resetScores();

  // The page loaded after the reset starts empty, and stays so.
  EXPECT_TRUE(waitForPage(webView(), "document.readyState === 'complete' && window.__seen.bestAtStart === '{}' && "
                                     "localStorage.getItem('tembrix-best') === null"))
      << "the old scores came back";
  runFor(std::chrono::milliseconds(1000));
  ASSERT_TRUE(runUntil([&] { return delegate->game().pageLoaded(); }));
  EXPECT_EQ(page("localStorage.getItem('tembrix-best')"), nullptr);
  EXPECT_EQ(page("window.__seen.bestAtStart"), "{}");
  EXPECT_EQ(page("window.__seen.darkAtStart"), false) << "the look follows the desktop again";
  EXPECT_EQ(storedOnDisk("tembrix-best"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ResetScores,
    testing::Values(
        ResetCase{"page loaded", [](GamePage&, WebKitWebView*) {}},
        ResetCase{"page loading",
                  [](GamePage&, WebKitWebView* view) {
                    webkit_web_view_reload(view);
                    ASSERT_TRUE(runUntil([&] { return webkit_web_view_is_loading(view); }));
                  }},
        ResetCase{"web process just died",
                  [](GamePage& game, WebKitWebView*) {
                    const auto processes = webProcesses();
                    ASSERT_EQ(processes.size(), 1u);
                    ASSERT_EQ(kill(processes.back(), SIGKILL), 0);
                    ASSERT_TRUE(runUntil([&] { return !game.pageLoaded(); }));
                  }}),
    [](const testing::TestParamInfo<ResetCase>& info) {
      std::string name = info.param.when;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace tembrix::test
