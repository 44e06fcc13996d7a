// Where the popup goes and how large it is, from the tray icon's point and
// the monitor that holds it. Plain arithmetic, shared by every way of putting
// the popup on the screen (a positioned X11 window, an anchored layer surface).
#pragma once

#include <optional>

namespace tembrix {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
  bool operator==(const Rect&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The popup's size when the screen has room for it.
inline constexpr Size kPopupSize{460, 760};

// The side of a monitor that its panel (and so the tray) sits on.
enum class ScreenEdge { Top, Bottom, Left, Right };

// The panel's side: the edge where the work area leaves the widest strip of
// the monitor uncovered. A monitor without a reserved strip counts as having
// its panel at the top.
ScreenEdge panelEdge(const Rect& monitor, const Rect& workArea);

// The preferred size, shrunk to what the work area can hold.
Size fitPopupSize(Size preferred, const Rect& workArea);

struct PopupRequest {
  // The icon, in GDK coordinates: the host's click point (a rectangle of no
  // size), or the icon's own area when the tray tells it. None when unknown.
  std::optional<Rect> icon;
  Size preferred = kPopupSize;
  Rect monitor;   // the monitor that holds the icon (or the primary one)
  Rect workArea;  // that monitor's work area
};

struct PopupGeometry {
  Rect frame;             // the popup's size and top-left corner
  ScreenEdge panelEdge;   // the monitor's panel side
  bool atCorner = false;  // no icon was known: the frame sits in the panel's corner
};

// Next to the icon: below a top panel, above a bottom one, beside a side
// panel; with no panel strip under the click, below it when there is room and
// else above. Without an icon: the work area's corner next to the panel (top
// right for a top panel, bottom right for a bottom or right one, bottom left
// for a left one). The popup never covers the icon's strip of the panel nor
// leaves the work area, shrinking when the work area is smaller than it.
PopupGeometry placePopup(const PopupRequest& request);

}  // namespace tembrix
