#include "app/layer_placement.h"

#include <algorithm>

namespace tembrix {
namespace {

// Room left on the output for panels: the compositor knows their sizes, a
// client does not (layer shell tells no work area), so a popup on a short
// output is shrunk to the output's height less this.
constexpr int kPanelAllowance = 64;

}  // namespace

LayerPlacement placeLayerSurface(std::optional<Point> click, int width, int height, const Rect& output) {
  LayerPlacement placement;
  placement.height = std::max(1, std::min(height, output.height - kPanelAllowance));
  if (!click) {
    placement.rightCorner = true;
    return placement;
  }
  const bool upperHalf = click->y - output.y < output.height / 2;
  placement.edge = upperHalf ? OutputEdge::Top : OutputEdge::Bottom;
  // Horizontally as any popup: centred on the click, kept on the output.
  const Point corner = placePopup(*click, width, 1, output);
  placement.marginLeft = corner.x - output.x;
  return placement;
}

}  // namespace tembrix
