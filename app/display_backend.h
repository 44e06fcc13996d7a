// Which GDK backend the app starts on, decided before GTK starts from what
// the session offers: the globals of the Wayland compositor (if any) and
// whether an X server (XWayland) is there.
//
// The popup has to sit at the tray icon. X11 windows are placed where they
// ask under mutter and KWin, so there the app stays on X11 (XWayland). The
// wlroots compositors (sway and the like) centre X11 windows whatever they
// ask, but offer wlr-layer-shell, whose surfaces are placed by anchors and
// margins: there the app runs on Wayland and the popup is a layer surface.
#pragma once

#include <string>
#include <vector>

namespace tembrix {

struct DisplaySession {
  // The interface names the Wayland compositor advertises; empty when there
  // is no Wayland display (none named, or it could not be reached).
  std::vector<std::string> waylandGlobals;
  bool x11Display = false;     // DISPLAY is set
  std::string currentDesktop;  // XDG_CURRENT_DESKTOP, a hint only
};

enum class DisplayBackend {
  X11,      // X11 first (XWayland under a Wayland compositor), Wayland if X11 fails
  Wayland,  // Wayland first, X11 if Wayland fails
};

DisplayBackend chooseDisplayBackend(const DisplaySession& session);

// The list for gdk_set_allowed_backends().
const char* gdkBackends(DisplayBackend backend);

}  // namespace tembrix
