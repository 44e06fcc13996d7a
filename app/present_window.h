// Bringing a window to the front with the keyboard, as far as the window
// manager's focus-stealing prevention allows: with the time of the event that
// asked for it and the activation token of the launch or click behind it.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tembrix {

// `time` 0: the launch time inside the token, else the X server's now.
// `activationToken` empty: none. Under X11 (and XWayland) the token becomes
// the window's startup id (_NET_STARTUP_ID), ending that startup sequence; on
// Wayland it goes to the compositor with the focus request (xdg-activation).
void presentWindow(GtkWindow* window, guint32 time, const std::string& activationToken = {});

}  // namespace tembrix
