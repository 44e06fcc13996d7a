#include "app/popup_placement.h"

#include <algorithm>

namespace tembrix {

Point placePopup(Point click, int width, int height, const Rect& workArea) {
  const int right = workArea.x + workArea.width;
  const int bottom = workArea.y + workArea.height;

  int x = click.x - width / 2;
  int y = click.y;
  if (y + height > bottom) y = click.y - height;  // no room below: hang above the click

  // Clamp, preferring the top-left edge when the popup is larger than the area.
  x = std::max(workArea.x, std::min(x, right - width));
  y = std::max(workArea.y, std::min(y, bottom - height));
  return {x, y};
}

}  // namespace tembrix
