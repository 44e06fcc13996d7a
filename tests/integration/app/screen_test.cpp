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

// A desktop at 150 % where GDK keeps a scale of 1 and only the font DPI says
// so (KDE under XWayland, GNOME's large text, XFCE's DPI): 144 dpi, set as
// XSETTINGS sets it. The popup and the window grow by 1.5, and the page is
// laid out at its own size and drawn larger, text and boxes alike.
class LargeFontScreen : public ScreenFixture {
 protected:
  void SetUp() override {
    setFontDpi(144);
    ScreenFixture::SetUp();
  }
  void TearDown() override {
    ScreenFixture::TearDown();
    setFontDpi(96);
  }
  static void setFontDpi(int dpi) { g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", dpi * 1024, nullptr); }
  // How wide a label is in the page's pixels, in a button of a fixed size.
  double labelWidth() {
    return page(
               "(() => { let b = document.getElementById('dpi-probe');"
               "  if (!b) { b = document.createElement('button'); b.id = 'dpi-probe'; b.textContent = 'New game';"
               "    b.style.cssText = 'position:absolute;left:0;top:0;width:120px;height:32px;padding:0;"
               "font:16px sans-serif;white-space:nowrap'; document.body.appendChild(b); }"
               "  const r = document.createRange(); r.selectNodeContents(b);"
               "  return r.getBoundingClientRect().width; })()")
        .get<double>();
  }
  static Size windowSize(GtkWindow* window) {
    Size size;
    gtk_window_get_size(window, &size.width, &size.height);
    return size;
  }
};

TEST_F(LargeFontScreen, ThePopupAndTheWindowGrowWithTheFontDpi) {
  ASSERT_EQ(gdk_window_get_height(gdk_get_default_root_window()), 1200) << "run with TEMBRIX_TEST_SCREEN=1920x1200x24";
  ASSERT_EQ(gdk_screen_get_resolution(gdk_screen_get_default()), 144);
  EXPECT_EQ(text(popupAfterClick(1000, 20)), text(Rect{1000 - 345, 20, 690, 1140}));
  EXPECT_TRUE(waitForPage(webView(), "window.innerWidth === 460 && window.innerHeight === 760"))
      << page("[window.innerWidth, window.innerHeight]");
  const double label = labelWidth();
  EXPECT_GT(label, 20);

  post("detach", "null");
  ASSERT_NE(delegate->gameWindow(), nullptr);
  GtkWindow* window = delegate->gameWindow();
  EXPECT_TRUE(runUntil([&] { return windowSize(window) == Size{840, 1170}; }))
      << windowSize(window).width << "x" << windowSize(window).height;
  EXPECT_TRUE(waitForPage(webView(), "window.innerWidth === 560 && window.innerHeight === 780"))
      << page("[window.innerWidth, window.innerHeight]");

  // The desktop back at 96 dpi while the window shows: the window keeps its
  // size in the desktop's pixels, and the page's text is as wide against its
  // boxes as before.
  setFontDpi(96);
  EXPECT_TRUE(runUntil([&] { return windowSize(window) == Size{560, 780}; }))
      << windowSize(window).width << "x" << windowSize(window).height;
  EXPECT_TRUE(waitForPage(webView(), "window.innerWidth === 560 && window.innerHeight === 780"))
      << page("[window.innerWidth, window.innerHeight]");
  EXPECT_NEAR(labelWidth(), label, 0.5);

  post("attach", "null");
  ASSERT_TRUE(runUntil([&] { return popupVisible(); }));
  EXPECT_TRUE(runUntil([&] {
    const Rect frame = frameOnScreen(delegate->popover().window());
    return frame.width == 460 && frame.height == 760;
  })) << text(frameOnScreen(delegate->popover().window()));
  EXPECT_TRUE(waitForPage(webView(), "window.innerWidth === 460 && window.innerHeight === 760"))
      << page("[window.innerWidth, window.innerHeight]");

  // Larger again while the popup shows: it grows where it hangs.
  const Rect small = frameOnScreen(delegate->popover().window());
  setFontDpi(144);
  EXPECT_TRUE(runUntil([&] { return frameOnScreen(delegate->popover().window()) == Rect{1000 - 345, 20, 690, 1140}; }))
      << text(frameOnScreen(delegate->popover().window())) << " from " << text(small);
  EXPECT_TRUE(waitForPage(webView(), "window.innerWidth === 460 && window.innerHeight === 760"))
      << page("[window.innerWidth, window.innerHeight]");
  EXPECT_NEAR(labelWidth(), label, 0.5);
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
