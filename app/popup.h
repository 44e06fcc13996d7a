// The popup that holds the game at the tray icon: an undecorated window, not
// in the task bar, hidden when it stops being the active window. On Wayland
// compositors with layer shell (and no placement of windows where they ask)
// it is a layer surface hung from the panel instead.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/popup_placement.h"
#include "common/glib_callbacks.h"

namespace tembrix {

class Popup {
 public:
  explicit Popup(Size preferred = kPopupSize);
  ~Popup();
  Popup(const Popup&) = delete;
  Popup& operator=(const Popup&) = delete;

  // The content (the game's widget), or none.
  void setContent(GtkWidget* child);
  GtkWidget* content() const;

  // Shows the popup next to the icon (GDK coordinates), or where the icon
  // was last, or, before the icon has ever been located, in the work area's
  // corner next to the panel; shrunk to fit the work area. Brings it to the
  // front with the event's time (0: none) and the activation token, if any.
  void showAt(std::optional<Rect> icon, guint32 time = 0, const std::string& activationToken = {});
  // The size the popup takes when the screen has room; a popup on screen
  // takes it at once, where it is.
  void setPreferredSize(Size preferred);
  // Hides the popup if it is showing; nothing otherwise.
  void close();
  bool isShown() const;
  bool onLayerShell() const { return layer_; }

  // True right after the popup hid itself because it lost the focus: the
  // click on the tray icon that took the focus must not open it again.
  bool justClosedByFocusLoss() const;

  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }
  // Where and how large the popup was last placed.
  const PopupGeometry& geometry() const { return geometry_; }

  // Run each time the popup has been shown.
  std::function<void()> onShown;

 private:
  static void onActiveChanged(GObject*, GParamSpec*, gpointer self);
  // Whether the pointer is over the popup.
  bool pointerInside() const;
  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  // Puts the window back at its frame when the window manager mapped it
  // elsewhere; follows the server's map state for that.
  static gboolean onMapOrConfigure(GtkWidget*, GdkEvent*, gpointer self);
  void fixSize(const Rect& frame);
  // Computes the geometry for the icon and puts the window there.
  void place();
  // Puts the window at the frame (X11, where windows go where they ask).
  void moveTo(const Rect& frame);
  // Anchors the layer surface so that it lands at the geometry's frame.
  void anchorTo(const PopupGeometry& geometry, const Rect& workArea, GdkMonitor* monitor);

  Size preferred_;
  bool layer_;
  GObjectPtr<GtkWidget> window_;
  std::vector<SignalConnection> signals_;
  bool wasActive_ = false;
  std::optional<Rect> icon_;
  PopupGeometry geometry_{};
  // Moves left to put the window back at its frame when the window manager
  // mapped it elsewhere (KWin may take the window where it was made, 0, 0,
  // when it handles the map before GTK's move).
  int placementRetries_ = 0;
  bool serverMapped_ = false;
  std::optional<std::chrono::steady_clock::time_point> focusLossClose_;
};

}  // namespace tembrix
