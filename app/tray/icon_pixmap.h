// The tray icon as pixels, for hosts that cannot look the icon up by name
// in the item's IconThemePath (GNOME Shell's AppIndicator extension since
// version 59 searches that folder alone, as a theme of its own).
#pragma once

#include <cstdint>
#include <vector>

namespace tembrix {

// One size of the icon as a StatusNotifierItem sends it: 32-bit ARGB pixels,
// row after row, each in network byte order (alpha, red, green, blue).
struct IconPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
};

// The pixmap of RGB or RGBA rows (CHANNELS 3 or 4, not premultiplied, as
// GdkPixbuf holds them) with ROWSTRIDE bytes from one row to the next.
IconPixmap iconPixmapFromRgba(const std::uint8_t* pixels, int width, int height, int rowstride,
                              int channels);

}  // namespace tembrix
