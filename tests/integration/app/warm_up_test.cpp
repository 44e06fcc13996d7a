// Drawing the page once off screen before the first click: the view goes into
// a window no monitor shows, comes back into the popup untouched, the page
// ends up hidden, and a click that comes first ends the warm-up at once.
#include "app/render_warm_up.h"
#include "tests/integration/app/shell_fixture.h"

namespace tembrix::test {
namespace {

bool onSomeMonitor(GtkWidget* toplevel) {
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(toplevel), &x, &y);
  GtkAllocation size;
  gtk_widget_get_allocation(toplevel, &size);
  const GdkRectangle window{x, y, size.width, size.height};
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (gdk_rectangle_intersect(&window, &area, nullptr)) return true;
  }
  return false;
}

// A hidden window holding a shown widget, as the popup holds the game's view.
struct ViewAtHome {
  GtkWidget* home = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = gtk_drawing_area_new();
  ViewAtHome() {
    gtk_widget_set_size_request(view, 200, 300);
    gtk_container_add(GTK_CONTAINER(home), view);
    gtk_widget_show(view);
  }
  ~ViewAtHome() { gtk_widget_destroy(home); }
};

TEST(RenderWarmUp, ShowsTheViewOffEveryScreenOnceAndPutsItBack) {
  ViewAtHome place;
  GtkWidget* home = place.home;
  GtkWidget* view = place.view;
  {
    RenderWarmUp warmUp;
    warmUp.start(view, GTK_CONTAINER(home));
    ASSERT_TRUE(warmUp.running());
    GtkWidget* holder = gtk_widget_get_toplevel(view);
    EXPECT_NE(holder, home);
    EXPECT_TRUE(runUntil([&] { return gtk_widget_get_mapped(view); }));
    EXPECT_FALSE(onSomeMonitor(holder));
    EXPECT_FALSE(gtk_widget_get_visible(home));

    // It comes back by itself, once drawn or when its time is up.
    EXPECT_TRUE(runUntil([&] { return !warmUp.running(); }));
    EXPECT_EQ(gtk_widget_get_parent(view), home);
    EXPECT_FALSE(gtk_widget_get_visible(home));

    warmUp.start(view, GTK_CONTAINER(home));
    EXPECT_FALSE(warmUp.running());
  }
  EXPECT_EQ(gtk_widget_get_parent(view), home);
}

TEST(RenderWarmUp, FinishingEarlyOrBeingDestroyedPutsTheViewBack) {
  ViewAtHome place;
  GtkWidget* home = place.home;
  GtkWidget* view = place.view;
  {
    RenderWarmUp warmUp;
    warmUp.start(view, GTK_CONTAINER(home));
    warmUp.finish();
    EXPECT_FALSE(warmUp.running());
    EXPECT_EQ(gtk_widget_get_parent(view), home);
    warmUp.finish();  // nothing left to do
  }
  {
    RenderWarmUp warmUp;
    warmUp.start(view, GTK_CONTAINER(home));
    ASSERT_TRUE(warmUp.running());
  }
  EXPECT_EQ(gtk_widget_get_parent(view), home);
  runFor(std::chrono::milliseconds(50));
}

class WarmUp : public ShellFixture {};

TEST_F(WarmUp, AfterStartTheGameWaitsHiddenInThePopupWithThePageUnreloaded) {
  TrayHost host;
  startShell();
  page("(window.__sameDocument = true)");
  GtkWindow* popup = delegate->popover().window();
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_toplevel(GTK_WIDGET(webView())) == GTK_WIDGET(popup); }));
  runFor(std::chrono::milliseconds(100));
  EXPECT_EQ(gtk_widget_get_toplevel(GTK_WIDGET(webView())), GTK_WIDGET(popup));
  EXPECT_FALSE(popupVisible());
  EXPECT_TRUE(waitForPage(webView(), "document.visibilityState === 'hidden'"));
  EXPECT_EQ(page("window.__sameDocument === true"), true);
}

TEST_F(WarmUp, AClickRightAfterTheLoadShowsTheGameInThePopup) {
  TrayHost host;
  startShell();
  delegate->statusClicked(Rect{700, 30, 0, 0}, 0);
  ASSERT_TRUE(popupVisible());
  EXPECT_EQ(gtk_widget_get_toplevel(GTK_WIDGET(webView())), GTK_WIDGET(delegate->popover().window()));
  EXPECT_TRUE(waitForPage(webView(), "document.visibilityState === 'visible'"));
  // A later end of the warm-up (its timer or WebKit's drawing) moves nothing.
  runFor(std::chrono::milliseconds(500));
  EXPECT_EQ(gtk_widget_get_toplevel(GTK_WIDGET(webView())), GTK_WIDGET(delegate->popover().window()));
  EXPECT_TRUE(popupVisible());
}

}  // namespace
}  // namespace tembrix::test
