// How large the popup and the window are and how the page is zoomed, from
// GDK's whole-number scale and the desktop's font DPI. GTK 3 on X11 scales
// only by whole numbers: a desktop set to 150 % (KDE under XWayland) or to
// larger text (GNOME, XFCE) gives GDK a scale of 1 and a font DPI of 144
// instead (Xft/DPI). The app's sizes are meant in the desktop's own pixels,
// so they grow by the font DPI's ratio to 96 when GDK does not scale.
#pragma once

#include "app/popup_placement.h"

namespace tembrix {

// The font DPI that means no scaling.
inline constexpr double kBaseFontDpi = 96.0;

struct DisplayScaling {
  double windowScale = 1.0;  // the popup's and the window's sizes are multiplied by it
  double zoom = 1.0;         // the web view's zoom level
  bool operator==(const DisplayScaling&) const = default;
};

// `gdkScale`: GDK's scale of the monitor; `fontDpi`: the screen's font
// resolution (zero or less when unknown); `engineZoomsPageByFontDpi`: the web
// engine itself already draws the whole page, text and boxes alike, larger by
// the font DPI's ratio to 96 (WebKitGTK does), so the zoom only makes up the
// difference to the window's scale. Fonts and boxes stay in proportion either
// way, and the page is laid out at its designed size in the scaled window.
DisplayScaling displayScaling(int gdkScale, double fontDpi, bool engineZoomsPageByFontDpi);

// `size` times `scale`, rounded to whole pixels; `size` itself at scale 1.
Size scaledSize(Size size, double scale);

}  // namespace tembrix
