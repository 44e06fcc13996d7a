#include "app/tray/xembed_tray_watch.h"

#include <gdk/gdkx.h>

#include <string>

#include "common/glib_callbacks.h"

namespace tembrix {

XEmbedTrayWatch::XEmbedTrayWatch(std::function<void(bool present)> changed) : changed_(std::move(changed)) {
  display_ = gdk_display_get_default();
  if (!display_ || !GDK_IS_X11_DISPLAY(display_)) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const int screen = gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display_));
  G_GNUC_END_IGNORE_DEPRECATIONS
  selection_ = gdk_atom_intern(("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), FALSE);
  // A GtkClipboard of the tray's selection is GTK's way of hearing of its
  // owner changes (XFixes); nothing is ever read from or put into it.
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display_, selection_);
  ownerChange_ = connectSignal(clipboard, "owner-change", G_CALLBACK(&XEmbedTrayWatch::onOwnerChange), this);
  present_ = readOwner();
}

bool XEmbedTrayWatch::readOwner() const {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display_);
  return XGetSelectionOwner(xdisplay, gdk_x11_atom_to_xatom_for_display(display_, selection_)) != None;
}

void XEmbedTrayWatch::onOwnerChange(GtkClipboard*, GdkEvent*, gpointer data) {
  auto* self = static_cast<XEmbedTrayWatch*>(data);
  const bool present = self->readOwner();
  if (present == self->present_) return;
  self->present_ = present;
  if (self->changed_) self->changed_(present);
}

}  // namespace tembrix
