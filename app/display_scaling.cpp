#include "app/display_scaling.h"

#include <cmath>

namespace tembrix {
namespace {

// Below and above these the setting is taken for a broken one rather than a
// desktop's choice (X servers report odd physical sizes).
constexpr double kLowestFontDpi = 48.0;
constexpr double kHighestFontDpi = 480.0;

}  // namespace

DisplayScaling displayScaling(int gdkScale, double fontDpi, bool engineZoomsPageByFontDpi) {
  const bool dpiKnown = fontDpi >= kLowestFontDpi && fontDpi <= kHighestFontDpi;
  const double dpiRatio = dpiKnown ? fontDpi / kBaseFontDpi : 1.0;
  DisplayScaling scaling;
  // GDK's own scale already gives the desktop's pixels: the font DPI then
  // only says how large text is meant to be, which the page follows no more
  // than the rest of the app.
  if (gdkScale <= 1) scaling.windowScale = dpiRatio;
  const double engineZoom = engineZoomsPageByFontDpi ? dpiRatio : 1.0;
  scaling.zoom = scaling.windowScale / engineZoom;
  return scaling;
}

Size scaledSize(Size size, double scale) {
  if (scale == 1.0) return size;
  return {static_cast<int>(std::lround(size.width * scale)), static_cast<int>(std::lround(size.height * scale))};
}

}  // namespace tembrix
