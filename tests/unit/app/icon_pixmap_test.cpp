#include "app/tray/icon_pixmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace tembrix {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Case {
  const char* what;
  Bytes pixels;
  int width, height, rowstride, channels;
  Bytes argb;  // empty: refused
};

// Rows padded past their pixels (as GdkPixbuf pads them) must not leak the
// padding into the next pixel; alpha moves to the front; RGB is opaque.
const Case kCases[] = {
    {"rgba, one row", {10, 20, 30, 40, 50, 60, 70, 80}, 2, 1, 8, 4, {40, 10, 20, 30, 80, 50, 60, 70}},
    {"rgba, padded rows", {1, 2, 3, 4, 9, 9, 5, 6, 7, 8, 9, 9}, 1, 2, 6, 4, {4, 1, 2, 3, 8, 5, 6, 7}},
    {"rgb is opaque", {1, 2, 3, 4, 5, 6}, 2, 1, 6, 3, {255, 1, 2, 3, 255, 4, 5, 6}},
    {"rowstride shorter than a row", {1, 2, 3, 4}, 2, 1, 4, 4, {}},
    {"two channels", {1, 2}, 1, 1, 2, 2, {}},
    {"no pixels", {}, 0, 0, 0, 4, {}},
};

TEST(IconPixmap, ArgbInNetworkOrder) {
  for (const auto& c : kCases) {
    const IconPixmap pixmap =
        iconPixmapFromRgba(c.pixels.empty() ? nullptr : c.pixels.data(), c.width, c.height, c.rowstride, c.channels);
    EXPECT_EQ(pixmap.argb, c.argb) << c.what;
    if (!c.argb.empty()) {
      EXPECT_EQ(pixmap.width, c.width) << c.what;
      EXPECT_EQ(pixmap.height, c.height) << c.what;
    } else {
      EXPECT_EQ(pixmap.width, 0) << c.what;
    }
  }
}

}  // namespace
}  // namespace tembrix
