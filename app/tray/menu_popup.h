// The status menu as a GtkMenu, popped up at a point of the screen. On
// Wayland a menu needs a surface of the app to hang from: under layer shell
// that is a tiny transparent layer surface at the panel, beside the icon, so
// the menu opens next to the panel without covering it.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "app/status_menu.h"
#include "common/glib_ptr.h"

namespace tembrix {

class MenuPopup {
 public:
  using Activate = std::function<void(MenuAction)>;
  explicit MenuPopup(Activate activate) : activate_(std::move(activate)) {}
  ~MenuPopup();

  // Shows a new menu with `entries` at the screen point (x, y); the previous
  // menu, if still open, goes away.
  void popupAt(const std::vector<MenuEntry>& entries, int x, int y);
  bool isOpen() const;
  GtkMenu* menu() const { return menu_ ? GTK_MENU(menu_.get()) : nullptr; }

 private:
  GtkWindow* layerAnchor(int x, int y, bool* panelAtTop);
  static void onItemActivated(GtkMenuItem*, gpointer data);

  Activate activate_;
  GObjectPtr<GtkWidget> anchor_;  // the layer surface the menu hangs from, made on first use
  GObjectPtr<GtkWidget> menu_;
  GObjectPtr<GtkAccelGroup> accelGroup_;
  SourceId pendingAction_;  // a chosen entry's action, run once the menu has closed
};

}  // namespace tembrix
