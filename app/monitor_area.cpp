/*
 * Gathers what placePopup works from. Popup::place feeds iconCentre's point to monitorAt, then the
 * monitor found to placementRequest. No result is kept here, so each placement reads the monitor
 * afresh and, on layer shell, asks sway again.
 */
#include "app/monitor_area.h"

#include "app/layer_placement.h"
#include "app/sway_ipc.h"
#include "app/sway_work_area.h"

namespace tembrix {
namespace {

Rect toRect(const GdkRectangle& area) { return {area.x, area.y, area.width, area.height}; }

// The area the compositor's panels leave free on `monitor`, where its IPC
// says (sway); none elsewhere.
std::optional<Rect> compositorWorkArea(const Rect& monitor) {
  const char* socket = g_getenv("SWAYSOCK");
  if (!socket || !*socket) return std::nullopt;
  const auto reply = swayRequest(socket, kSwayGetWorkspaces);
  if (!reply) return std::nullopt;
  // Malformed JSON becomes a discarded value here instead of throwing, so swayWorkArea has to
  // accept one.
  return swayWorkArea(nlohmann::json::parse(*reply, nullptr, /*allow_exceptions=*/false), monitor);
}

}  // namespace

GdkMonitor* monitorAt(GdkDisplay* display, const std::optional<Point>& point) {
  if (point) {
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, point->x, point->y)) return monitor;
  }
  // GDK may name no primary monitor; the first one then serves.
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

std::optional<Point> iconCentre(const std::optional<Rect>& icon) {
  if (!icon) return std::nullopt;
  // Halves round down: x 1900 and width 25 give 1912.
  return Point{icon->x + icon->width / 2, icon->y + icon->height / 2};
}

PopupRequest placementRequest(GdkMonitor* monitor, const std::optional<Rect>& icon, Size preferred,
                              bool layerShell) {
  PopupRequest request;
  request.icon = icon;
  request.preferred = preferred;
  if (!monitor) {
    // Both areas take the preferred size, so placePopup has no reason to shrink the popup.
    request.monitor = request.workArea = {0, 0, preferred.width, preferred.height};
    return request;
  }
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  request.monitor = toRect(area);
  gdk_monitor_get_workarea(monitor, &area);
  request.workArea = toRect(area);
  if (layerShell) {
    if (auto area = compositorWorkArea(request.monitor)) request.workArea = *area;
    // Runs after sway's answer has replaced GDK's area, since it judges whichever area it is
    // given.
    request.workArea = layerWorkArea(request.monitor, request.workArea, icon);
  }
  return request;
}

}  // namespace tembrix
