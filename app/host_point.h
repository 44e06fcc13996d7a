// Tray hosts tell where the icon was clicked (Activate, ContextMenu) in
// "screen coordinates", but hosts built on a scaling toolkit send that
// toolkit's own units: the XFCE panel under GDK_SCALE=2 sends GDK's logical
// coordinates, a shell on a scaled XWayland sends device pixels. Which one
// came is decided here, so that the point lands in GDK's coordinates either way.
#pragma once

#include <optional>
#include <vector>

#include "app/popup_placement.h"

namespace tembrix {

enum class HostPointUnits {
  DevicePixels,  // the X server's pixels: GDK's units times the scale
  GdkUnits,      // already GDK's (logical) coordinates
};

struct HostPointContext {
  int scale = 1;  // GDK's window scale: device pixels per GDK unit
  // The pointer in GDK's coordinates when the host called, where it can be
  // trusted (X11); the click that made the call happened right under it.
  std::optional<Point> pointer;
  std::vector<Rect> monitors;  // in GDK's coordinates
};

// A host point read as one unit or the other is this close to the pointer
// (in GDK units) when the pointer tells which one it was: hosts send the
// click point or a corner of the icon, never farther than an icon's size.
inline constexpr int kHostPointNearPointer = 96;

// Decides the host point's units: the reading next to the pointer; else the
// only reading that lies on a monitor; else device pixels, as the protocol
// says. Without a scale both readings are the same.
HostPointUnits hostPointUnits(Point host, const HostPointContext& context);

// The host point in GDK's coordinates.
Point hostPointToGdk(Point host, const HostPointContext& context);

}  // namespace tembrix
