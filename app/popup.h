// The popup that holds the game under the tray icon: an undecorated window,
// not in the task bar, hidden when it stops being the active window. On
// Wayland compositors with layer shell it is a layer surface at the panel.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <optional>

#include "app/popup_placement.h"
#include "common/glib_ptr.h"

namespace tembrix {

class Popup {
 public:
  Popup(int width, int height);
  ~Popup();
  Popup(const Popup&) = delete;
  Popup& operator=(const Popup&) = delete;

  // The content (the game's widget), or none.
  void setContent(GtkWidget* child);
  GtkWidget* content() const;

  // Places the popup at the click (or where the last click on the icon was,
  // or at the pointer when there was none yet) and
  // brings it to the front with the given event time (0: the X server's now).
  void showAt(std::optional<Point> click, guint32 time = 0);
  // Hides the popup if it is showing; nothing otherwise.
  void close();
  bool isShown() const;
  bool onLayerShell() const { return layer_; }

  // True right after the popup hid itself because it lost the focus: the
  // click on the tray icon that took the focus must not open it again.
  bool justClosedByFocusLoss() const;

  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }

  // Run each time the popup has been shown.
  std::function<void()> onShown;

 private:
  void placeOnLayer(GdkDisplay* display);
  void present(guint32 time);
  static void onActiveChanged(GObject*, GParamSpec*, gpointer self);
  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);

  int width_;
  int height_;
  // A layer-shell surface anchored at the panel (Wayland compositors that do
  // not place windows where they ask), else a window placed at the icon.
  bool layer_;
  GObjectPtr<GtkWidget> window_;
  bool wasActive_ = false;
  std::optional<Point> anchor_;
  std::optional<std::chrono::steady_clock::time_point> focusLossClose_;
};

}  // namespace tembrix
