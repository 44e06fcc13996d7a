/*
 * Checks how displayScaling turns GDK's scale and the font DPI into a window scale and a page
 * zoom, and how scaledSize rounds. The first test runs a table of cases, the second fixed sizes.
 */
#include "app/display_scaling.h"

#include <gtest/gtest.h>

namespace tembrix {
namespace {

struct ScalingCase {
  // A label for failure messages, not an input of displayScaling.
  const char* desktop;
  int gdkScale;
  double fontDpi;
  bool engineZooms;
  // The font DPI over 96 where GDK does not scale, so 144 gives 1.5; 1.0 at GDK scale 2.
  double windowScale;
  // What the engine must still be told: windowScale itself, or windowScale divided by its own font
  // zoom if it has one.
  double zoom;
};

TEST(DisplayScaling, FollowsTheFontDpiWhereGdkDoesNotScale) {
  const ScalingCase cases[] = {
      {"plain 96 dpi", 1, 96, true, 1.0, 1.0},
      {"plain 96 dpi, engine without its own zoom", 1, 96, false, 1.0, 1.0},
      {"KDE at 150 % under XWayland", 1, 144, true, 1.5, 1.0},
      {"KDE at 150 %, engine without its own zoom", 1, 144, false, 1.5, 1.5},
      {"GNOME large text (120 dpi)", 1, 120, true, 1.25, 1.0},
      {"XFCE at 192 dpi", 1, 192, false, 2.0, 2.0},
      {"small text (72 dpi)", 1, 72, false, 0.75, 0.75},
      {"GDK at 2, font DPI left at 96", 2, 96, true, 1.0, 1.0},
      // GDK scales the window already: the engine's own zoom is taken back so
      // that the page is laid out at the window's size.
      {"GDK at 2 with larger text", 2, 144, true, 1.0, 1.0 / 1.5},
      {"GDK at 2 with larger text, engine without its own zoom", 2, 144, false, 1.0, 1.0},
      {"unknown font DPI", 1, -1, true, 1.0, 1.0},
      {"absurd font DPI", 1, 5000, true, 1.0, 1.0},
      {"no scale told", 0, 144, true, 1.5, 1.0},
  };
  for (const auto& c : cases) {
    const DisplayScaling scaling = displayScaling(c.gdkScale, c.fontDpi, c.engineZooms);
    EXPECT_DOUBLE_EQ(scaling.windowScale, c.windowScale) << c.desktop;
    EXPECT_DOUBLE_EQ(scaling.zoom, c.zoom) << c.desktop;
  }
}

TEST(DisplayScaling, SizesRoundToWholePixels) {
  EXPECT_EQ(scaledSize(kPopupSize, 1.0), kPopupSize);
  EXPECT_EQ(scaledSize(kPopupSize, 1.5), (Size{690, 1140}));
  EXPECT_EQ(scaledSize(kPopupSize, 1.25), (Size{575, 950}));
  // In doubles 460 * 1.1 lands just above 506, so rounding up instead of to nearest would give
  // 507.
  EXPECT_EQ(scaledSize(Size{460, 560}, 1.1), (Size{506, 616}));
  // The 4.5 rules out rounding halves to even, which would give 4.
  EXPECT_EQ(scaledSize(Size{5, 3}, 1.5), (Size{8, 5}));  // halves round up
}

}  // namespace
}  // namespace tembrix
