// Whether the display has an XEmbed system tray: an owner of the screen's
// _NET_SYSTEM_TRAY_S<n> selection. Reports each change of owner.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "common/glib_ptr.h"

namespace tembrix {

class XEmbedTrayWatch {
 public:
  explicit XEmbedTrayWatch(std::function<void(bool present)> changed);
  XEmbedTrayWatch(const XEmbedTrayWatch&) = delete;
  XEmbedTrayWatch& operator=(const XEmbedTrayWatch&) = delete;

  // Always false away from X11 (a Wayland display has no XEmbed tray).
  bool present() const { return present_; }

 private:
  static void onOwnerChange(GtkClipboard*, GdkEvent*, gpointer self);
  bool readOwner() const;

  std::function<void(bool)> changed_;
  GdkDisplay* display_ = nullptr;
  GdkAtom selection_ = GDK_NONE;
  bool present_ = false;
  SignalConnection ownerChange_;
};

}  // namespace tembrix
