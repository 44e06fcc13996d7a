// The popup on screens unlike the default test screen: a short laptop screen
// with a panel, a scale of 2, two monitors. Each suite runs in a test session
// of its own, set up as its name says (see CMakeLists.txt beside this file).
#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

class ScreenFixture : public ShellFixture {
 protected:
  void SetUp() override {
    startShell();
    item = host.waitForItem();
    ASSERT_TRUE(runUntil([&] { return delegate->mode() == ShellMode::Tray; }));
  }
  // The popup where the X server has it, in screen pixels, once it shows.
  Rect popupAfterClick(int x, int y) {
    if (popupVisible()) delegate->popover().close();
    host.click(item, "Activate", x, y);
    runUntil([&] { return popupVisible() && frameOnScreen(delegate->popover().window()).width > 0; });
    // Let the window manager settle the move.
    runFor(std::chrono::milliseconds(200));
    return frameOnScreen(delegate->popover().window());
  }
  static std::string text(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  }

  TrayHost host;
  std::string item;
};

// 1366 x 768, with a 40 pixel panel at the bottom: the popup is shorter than
// usual and leaves the panel free; the page lays itself out for it.
class ShortScreen : public ScreenFixture {};

TEST_F(ShortScreen, ThePopupShrinksToTheWorkAreaAndLeavesThePanelFree) {
  ASSERT_EQ(gdk_window_get_height(gdk_get_default_root_window()), 768) << "run with TEMBRIX_TEST_SCREEN=1366x768x24";
  BottomPanel panel(40);
  const Rect expected{1366 - 460, 0, 460, 768 - 40};
  EXPECT_EQ(text(popupAfterClick(1200, 750)), text(expected));
  EXPECT_TRUE(waitForPage(webView(), "window.innerHeight === 728 && window.innerWidth === 460"))
      << page("[window.innerWidth, window.innerHeight]");

  // Back from the detached window, the same.
  post("detach", "null");
  ASSERT_NE(delegate->gameWindow(), nullptr);
  post("attach", "null");
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  EXPECT_TRUE(runUntil([&] { return frameOnScreen(delegate->popover().window()) == expected; }))
      << text(frameOnScreen(delegate->popover().window()));
}

TEST_F(ShortScreen, WithoutAClickTheCornerAboveThePanel) {
  ASSERT_EQ(gdk_window_get_height(gdk_get_default_root_window()), 768) << "run with TEMBRIX_TEST_SCREEN=1366x768x24";
  BottomPanel panel(40);
  // A second start before any click on the icon: the bottom right corner.
  delegate->startedAgain({}, "");
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  EXPECT_TRUE(delegate->popover().geometry().atCorner);
  EXPECT_TRUE(runUntil([&] { return frameOnScreen(delegate->popover().window()) == Rect{1366 - 460, 0, 460, 728}; }))
      << text(frameOnScreen(delegate->popover().window())) << " placed " << text(delegate->popover().geometry().frame);
}

// 2560 x 1600 screen pixels at a scale of 2: GTK counts 1280 x 800. The host
// speaks screen pixels.
class ScaledScreen : public ScreenFixture {};

TEST_F(ScaledScreen, TheHostsScreenPixelsAreMappedToTheIcon) {
  GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
  ASSERT_EQ(gdk_monitor_get_scale_factor(monitor), 2) << "run with GDK_SCALE=2";
  // The click at (2000, 40) on the screen is (1000, 20) to GTK: the popup hangs
  // from it, 920 x 1520 screen pixels.
  EXPECT_EQ(text(popupAfterClick(2000, 40)), text(Rect{2 * (1000 - 230), 40, 920, 1520}));
  EXPECT_TRUE(waitForPage(webView(), "window.innerHeight === 760 && window.innerWidth === 460"))
      << page("[window.innerWidth, window.innerHeight]");
  // Near the right edge it stays on the screen.
  EXPECT_EQ(text(popupAfterClick(2550, 10)), text(Rect{2560 - 920, 10, 920, 1520}));
}

// Two 1280 x 1024 monitors side by side; the first is the primary one.
class TwoMonitors : public ScreenFixture {};

TEST_F(TwoMonitors, ThePopupStaysOnTheMonitorOfTheIcon) {
  ASSERT_EQ(gdk_display_get_n_monitors(gdk_display_get_default()), 2)
      << "run with TEMBRIX_TEST_MONITORS=\"1280x1024 1280x1024\"";
  // Just right of the boundary: all of it on the second monitor.
  EXPECT_EQ(text(popupAfterClick(1300, 20)), text(Rect{1280, 20, 460, 760}));
  // Low at the far right of the second monitor: above the click.
  EXPECT_EQ(text(popupAfterClick(2550, 1000)), text(Rect{2560 - 460, 1000 - 760, 460, 760}));
  // Just left of the boundary: all of it on the first.
  EXPECT_EQ(text(popupAfterClick(1270, 20)), text(Rect{1280 - 460, 20, 460, 760}));
}

TEST_F(TwoMonitors, WithoutAClickThePrimaryMonitorsCorner) {
  ASSERT_EQ(gdk_display_get_n_monitors(gdk_display_get_default()), 2);
  delegate->startedAgain({}, "");
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  EXPECT_TRUE(runUntil([&] { return frameOnScreen(delegate->popover().window()) == Rect{1280 - 460, 0, 460, 760}; }))
      << text(frameOnScreen(delegate->popover().window()));
}

}  // namespace
}  // namespace tembrix::test
