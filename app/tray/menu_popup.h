// The status menu as a GtkMenu, popped up at a point of the screen.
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
  Activate activate_;
  GObjectPtr<GtkWidget> menu_;
  GObjectPtr<GtkAccelGroup> accelGroup_;
};

}  // namespace tembrix
