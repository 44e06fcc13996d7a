#include "app/display_backend.h"

#include <algorithm>
#include <string_view>

namespace tembrix {
namespace {

bool offers(const DisplaySession& session, std::string_view name) {
  return std::find(session.waylandGlobals.begin(), session.waylandGlobals.end(), name) !=
         session.waylandGlobals.end();
}

bool desktopIs(const DisplaySession& session, std::string_view name) {
  // XDG_CURRENT_DESKTOP is a colon-separated list, e.g. "ubuntu:GNOME".
  std::string_view list = session.currentDesktop;
  while (!list.empty()) {
    const auto end = list.find(':');
    if (list.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

// KWin and mutter place X11 windows where they ask. They are told apart by
// globals of their own (sway offers org_kde_kwin_server_decoration_manager
// too, so that one says nothing).
bool placesX11Windows(const DisplaySession& session) {
  const bool kwin = offers(session, "org_kde_plasma_shell") || offers(session, "kde_output_device_v2") ||
                    offers(session, "org_kde_kwin_outputdevice") || desktopIs(session, "KDE");
  const bool mutter = offers(session, "gtk_shell1") || desktopIs(session, "GNOME");
  return kwin || mutter;
}

}  // namespace

DisplayBackend chooseDisplayBackend(const DisplaySession& session) {
  if (session.waylandGlobals.empty()) return DisplayBackend::X11;
  if (!session.x11Display) return DisplayBackend::Wayland;  // no XWayland: Wayland is all there is
  if (placesX11Windows(session)) return DisplayBackend::X11;
  if (offers(session, "zwlr_layer_shell_v1")) return DisplayBackend::Wayland;
  // Neither placement is known to work: keep X11, where the window at least
  // asks for its place.
  return DisplayBackend::X11;
}

const char* gdkBackends(DisplayBackend backend) {
  return backend == DisplayBackend::Wayland ? "wayland,x11,*" : "x11,*";
}

}  // namespace tembrix
