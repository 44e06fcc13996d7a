#include "app/layer_placement.h"

namespace tembrix {
namespace {

// Room kept for panels when deciding whether a popup of the asked height fits
// on the output as it is: the compositor knows the panels' sizes, the client
// does not, so a popup this close to the output's height is stretched over
// the usable height instead, which never reaches under a panel.
constexpr int kPanelAllowance = 64;

}  // namespace

LayerPlacement placeLayerSurface(std::optional<Point> click, int width, int height, const Rect& output) {
  LayerPlacement placement;
  placement.height = height + kPanelAllowance > output.height ? 0 : height;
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
