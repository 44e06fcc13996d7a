/*
 * Repacks RGB or RGBA rows as gapless ARGB bytes, or returns an empty pixmap when the arguments
 * don't describe such rows.
 */
#include "app/tray/icon_pixmap.h"

#include <cstddef>

namespace tembrix {

IconPixmap iconPixmapFromRgba(const std::uint8_t* pixels, int width, int height, int rowstride,
                              int channels) {
  IconPixmap pixmap;
  if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4) || rowstride < width * channels) {
    return pixmap;
  }
  pixmap.width = width;
  pixmap.height = height;
  pixmap.argb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    // Rows may end in padding: three RGB pixels take 9 bytes, but with a rowstride of 12 the
    // second row starts at byte 12.
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * rowstride;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(x) * channels;
      pixmap.argb.push_back(channels == 4 ? pixel[3] : 0xff);
      pixmap.argb.push_back(pixel[0]);
      pixmap.argb.push_back(pixel[1]);
      pixmap.argb.push_back(pixel[2]);
    }
  }
  return pixmap;
}

}  // namespace tembrix
