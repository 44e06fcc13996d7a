// Where a layer-shell surface goes for a click on the tray icon. Layer
// surfaces are placed per output by anchors and margins; the compositor keeps
// them clear of the panels' exclusive zones, so anchoring to the panel's edge
// puts the popup right beside the panel.
#pragma once

#include <optional>

#include "app/popup_placement.h"

namespace tembrix {

enum class OutputEdge { Top, Bottom };

struct LayerPlacement {
  OutputEdge edge = OutputEdge::Top;  // the panel's edge, which the surface hangs from
  bool rightCorner = false;           // anchored to the right end of that edge instead of a margin
  int marginLeft = 0;                 // from the output's left edge to the surface
  int height = 0;                     // the surface's height, shrunk to leave room for a panel
};

// click: where the icon was clicked, in the compositor's global coordinates,
// or none (the corner next to a top panel then); output: that output's
// geometry in the same coordinates.
LayerPlacement placeLayerSurface(std::optional<Point> click, int width, int height, const Rect& output);

}  // namespace tembrix
