// Where the popup goes for a click on the tray icon.
#pragma once

namespace tembrix {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Point {
  int x = 0;
  int y = 0;
};

// The popup's top-left corner: centred under the click, or above it when there
// is no room below (a panel at the bottom), and kept inside the work area.
Point placePopup(Point click, int width, int height, const Rect& workArea);

}  // namespace tembrix
