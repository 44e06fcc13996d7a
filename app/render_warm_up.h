// A WebKit workaround: game/webkit_workarounds.h says why and when it can go.
// Gets WebKit's drawing of the page ready while the popup is still hidden.
// The first time a view is shown WebKit paints its page from nothing (fonts,
// images, its backing store), which left the first popup blank for a moment;
// later opens only repaint. So, once, after the page has loaded, the view is
// shown in a window of its own off every screen (override-redirect: no
// window manager places or focuses it) until WebKit has drawn it, and is then
// put back where it was. The page is "visible" for that moment and hidden
// again before anyone could have clicked.
//
// X11 only (XWayland included): a Wayland session has no window off screen
// to draw in, and there the warm-up does nothing.
#pragma once

#include <gtk/gtk.h>

#include "common/glib_callbacks.h"

namespace tembrix {

class RenderWarmUp {
 public:
  RenderWarmUp() = default;
  ~RenderWarmUp();
  RenderWarmUp(const RenderWarmUp&) = delete;
  RenderWarmUp& operator=(const RenderWarmUp&) = delete;

  // Moves the view (a child of `home`) into the off-screen window, once per
  // object; later calls do nothing.
  void start(GtkWidget* view, GtkContainer* home);
  // Puts the view back into its home now. Call before anything shows or moves
  // the view; does nothing when no warm-up runs.
  void finish();
  bool running() const { return holder_ != nullptr; }

 private:
  static gboolean onDraw(GtkWidget*, cairo_t*, gpointer self);
  gboolean onTimeout();

  bool started_ = false;
  GObjectPtr<GtkWidget> holder_;  // the off-screen window while it runs
  GObjectPtr<GtkWidget> view_;
  GtkContainer* home_ = nullptr;
  int draws_ = 0;
  SignalConnection draw_;
  SourceId timeout_;
};

}  // namespace tembrix
