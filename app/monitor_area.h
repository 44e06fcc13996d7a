// The monitors as GDK reports them, turned into what the placement of the
// popup and the menu's anchor asks for.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "app/popup_placement.h"

namespace tembrix {

// The monitor that holds the point, else the primary (or first) one; none
// when the display has no monitor.
GdkMonitor* monitorAt(GdkDisplay* display, const std::optional<Point>& point);

// The centre of the icon, if one is known.
std::optional<Point> iconCentre(const std::optional<Rect>& icon);

// A placement request for something of `preferred` size at `icon` on
// `monitor`. On layer shell the work area is layerWorkArea's: GDK tells none
// there.
PopupRequest placementRequest(GdkMonitor* monitor, const std::optional<Rect>& icon, Size preferred,
                              bool layerShell);

}  // namespace tembrix
