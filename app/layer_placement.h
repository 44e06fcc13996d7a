// Turns the popup's placement into what a layer-shell surface is placed by:
// anchors to edges of its output and margins from them. The compositor
// counts those margins from the area the panels leave free and tells its
// clients nothing about that area, so the frame is hung from the panel's
// edge: the surface then sits right beside the panel, whatever its size.
#pragma once

#include <optional>

#include "app/popup_placement.h"

namespace tembrix {

struct LayerAnchors {
  bool top = false;
  bool bottom = false;
  bool left = false;
  bool right = false;
  int marginTop = 0;
  int marginBottom = 0;
  int marginLeft = 0;
  int marginRight = 0;
  bool operator==(const LayerAnchors&) const = default;
};

// Room kept for a panel the compositor does not describe.
inline constexpr int kLayerPanelAllowance = 64;

// The work area to place a layer surface in. The given one (GDK's, or the
// compositor's own where its IPC tells it) when it is smaller than the
// monitor (a real one); otherwise the monitor less a strip of
// kLayerPanelAllowance along the top or bottom edge, whichever is nearer the
// icon (the tray sits in that panel); the whole monitor when no icon is known.
Rect layerWorkArea(const Rect& monitor, const Rect& gdkWorkArea, const std::optional<Rect>& icon);

// The anchors and margins that put `geometry.frame` in place inside
// `workArea`: anchored to the panel's edge at the frame's distance from the
// work area's edge there, and to the top or left edge across it.
LayerAnchors layerAnchors(const PopupGeometry& geometry, const Rect& workArea);

}  // namespace tembrix
