/*
 * Translates a popup's computed frame into layer-shell anchors and margins. The work area is
 * settled first, since the margins are measured from its edges; each axis then gets one anchor.
 */
#include "app/layer_placement.h"

#include <algorithm>

namespace tembrix {

Rect layerWorkArea(const Rect& monitor, const Rect& gdkWorkArea, const std::optional<Rect>& icon) {
  // A work area equal to the whole monitor says nothing about a panel, so it counts as unknown.
  const bool real = gdkWorkArea.width > 0 && gdkWorkArea.height > 0 && gdkWorkArea != monitor;
  if (real) return gdkWorkArea;
  if (!icon) return monitor;
  // The icon's half of the monitor tells the panel's side: on a 1080 high monitor at y 0, an icon
  // centred at 1062 takes the strip off the bottom. Half the height caps it.
  const int strip = std::min(kLayerPanelAllowance, monitor.height / 2);
  const int iconCentre = icon->y + icon->height / 2;
  if (iconCentre - monitor.y < monitor.height / 2) {
    return {monitor.x, monitor.y + strip, monitor.width, monitor.height - strip};
  }
  return {monitor.x, monitor.y, monitor.width, monitor.height - strip};
}

LayerAnchors layerAnchors(const PopupGeometry& geometry, const Rect& workArea) {
  const Rect& frame = geometry.frame;
  LayerAnchors anchors;
  // Hung from the panel's edge across the screen; from the top or left edge
  // along it.
  if (geometry.panelEdge == ScreenEdge::Bottom) {
    anchors.bottom = true;
    anchors.marginBottom = workArea.bottom() - frame.bottom();
  } else {
    anchors.top = true;
    anchors.marginTop = frame.y - workArea.y;
  }
  if (geometry.panelEdge == ScreenEdge::Right) {
    anchors.right = true;
    anchors.marginRight = workArea.right() - frame.right();
  } else {
    anchors.left = true;
    anchors.marginLeft = frame.x - workArea.x;
  }
  return anchors;
}

}  // namespace tembrix
