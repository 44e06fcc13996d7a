#include "app/render_warm_up.h"

#include <gdk/gdkx.h>

#include <algorithm>

namespace tembrix {
namespace {

// The longest the page stays "visible" off screen, whatever WebKit does.
constexpr std::chrono::milliseconds kMaxWarmUp{3000};

// A corner left of and above every monitor, so no screen shows the window.
GdkPoint offScreen(GdkDisplay* display, int width, int height) {
  int left = 0;
  int top = 0;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    left = std::min(left, area.x);
    top = std::min(top, area.y);
  }
  return {left - width - 100, top - height - 100};
}

}  // namespace

RenderWarmUp::~RenderWarmUp() { finish(); }

void RenderWarmUp::start(GtkWidget* view, GtkContainer* home) {
  if (started_) return;
  started_ = true;
  GdkDisplay* display = gtk_widget_get_display(view);
  if (!GDK_IS_X11_DISPLAY(display) || gtk_widget_get_parent(view) != GTK_WIDGET(home)) return;

  view_ = retain(view);
  home_ = home;
  GtkWidget* holder = gtk_window_new(GTK_WINDOW_POPUP);
  holder_ = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref_sink(holder)));
  // Drawn at the size the popup opens at, so the first frame is the one
  // the popup needs; the view's own request when its home has no size set.
  int width = -1;
  int height = -1;
  if (GTK_IS_WINDOW(home)) gtk_window_get_default_size(GTK_WINDOW(home), &width, &height);
  if (width <= 0 || height <= 0) {
    GtkRequisition size;
    gtk_widget_get_preferred_size(view, nullptr, &size);
    width = size.width;
    height = size.height;
  }
  gtk_window_set_default_size(GTK_WINDOW(holder), width, height);
  const GdkPoint corner = offScreen(display, width, height);
  gtk_window_move(GTK_WINDOW(holder), corner.x, corner.y);
  gtk_container_remove(home, view);
  gtk_container_add(GTK_CONTAINER(holder), view);
  draw_ = connectSignal(view, "draw", G_CALLBACK(&RenderWarmUp::onDraw), this);
  timeout_.reset(addTimeout(kMaxWarmUp, [this] { return onTimeout(); }));
  gtk_widget_show_all(holder);
}

void RenderWarmUp::finish() {
  if (!holder_) return;
  timeout_.reset();
  draw_.disconnect();
  GtkWidget* view = view_.get();
  gtk_widget_hide(holder_.get());
  gtk_container_remove(GTK_CONTAINER(holder_.get()), view);
  gtk_container_add(home_, view);
  gtk_widget_show(view);
  gtk_widget_destroy(holder_.get());
  holder_.reset();
  view_.reset();
}

gboolean RenderWarmUp::onDraw(GtkWidget*, cairo_t*, gpointer self) {
  auto* warmUp = static_cast<RenderWarmUp*>(self);
  // The first draw shows what WebKit had (nothing); the second, its frame of
  // the page. The view moves back once this draw is over.
  if (++warmUp->draws_ == 2) warmUp->timeout_.reset(addIdle([warmUp] { return warmUp->onTimeout(); }));
  return FALSE;
}

gboolean RenderWarmUp::onTimeout() {
  timeout_.forget();
  GtkContainer* home = home_;
  finish();
  // The popup's own window gets made now too, not on the first click.
  gtk_widget_realize(GTK_WIDGET(home));
  return G_SOURCE_REMOVE;
}

}  // namespace tembrix
