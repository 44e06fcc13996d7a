#include "app/popup_placement.h"

#include <algorithm>
#include <array>

namespace tembrix {
namespace {

// The work area as far as it lies on the monitor; the whole monitor when the
// desktop reports none that does.
Rect usableArea(const Rect& monitor, const Rect& workArea) {
  const int left = std::max(monitor.x, workArea.x);
  const int top = std::max(monitor.y, workArea.y);
  const int right = std::min(monitor.right(), workArea.right());
  const int bottom = std::min(monitor.bottom(), workArea.bottom());
  if (right > left && bottom > top) return {left, top, right - left, bottom - top};
  if (monitor.width > 0 && monitor.height > 0) return monitor;
  return workArea;
}

int clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

ScreenEdge panelEdge(const Rect& monitor, const Rect& workArea) {
  const Rect area = usableArea(monitor, workArea);
  // In order of preference when two strips are equally wide.
  const std::array<std::pair<ScreenEdge, int>, 4> strips{{
      {ScreenEdge::Top, area.y - monitor.y},
      {ScreenEdge::Bottom, monitor.bottom() - area.bottom()},
      {ScreenEdge::Left, area.x - monitor.x},
      {ScreenEdge::Right, monitor.right() - area.right()},
  }};
  auto widest = strips[0];
  for (const auto& strip : strips) {
    if (strip.second > widest.second) widest = strip;
  }
  return widest.second > 0 ? widest.first : ScreenEdge::Top;
}

Size fitPopupSize(Size preferred, const Rect& workArea) {
  return {std::max(1, std::min(preferred.width, workArea.width)),
          std::max(1, std::min(preferred.height, workArea.height))};
}

PopupGeometry placePopup(const PopupRequest& request) {
  const Rect area = usableArea(request.monitor, request.workArea);
  const Size size = fitPopupSize(request.preferred, area);
  const ScreenEdge edge = panelEdge(request.monitor, area);
  const int leftmost = area.x;
  const int rightmost = area.right() - size.width;
  const int topmost = area.y;
  const int bottommost = area.bottom() - size.height;

  PopupGeometry geometry{{0, 0, size.width, size.height}, edge, !request.icon};
  Rect& frame = geometry.frame;
  if (!request.icon) {
    frame.x = edge == ScreenEdge::Left ? leftmost : rightmost;
    frame.y = edge == ScreenEdge::Top ? topmost : bottommost;
    return geometry;
  }

  const Rect& icon = *request.icon;
  const int centreX = icon.x + icon.width / 2;
  const int centreY = icon.y + icon.height / 2;
  frame.x = centreX - size.width / 2;
  if (icon.bottom() <= area.y) {
    frame.y = topmost;  // in a panel above the work area
  } else if (icon.y >= area.bottom()) {
    frame.y = bottommost;  // in a panel below it
  } else if (icon.right() <= area.x) {
    frame.x = leftmost;  // in a panel on the left
    frame.y = centreY - size.height / 2;
  } else if (icon.x >= area.right()) {
    frame.x = rightmost;  // in a panel on the right
    frame.y = centreY - size.height / 2;
  } else {
    // Over the work area itself (a panel that reserves no space): below the
    // icon, or above it when there is no room below.
    frame.y = icon.bottom();
    if (frame.y + size.height > area.bottom()) frame.y = icon.y - size.height;
  }
  // Inside the work area; when it is too small, its top-left corner wins.
  frame.x = clamp(frame.x, leftmost, std::max(leftmost, rightmost));
  frame.y = clamp(frame.y, topmost, std::max(topmost, bottommost));
  return geometry;
}

}  // namespace tembrix
