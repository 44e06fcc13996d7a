#include <gtest/gtest.h>

#include "app/popup_placement.h"

namespace tembrix {
namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 760;

struct PlacementCase {
  const char* what;
  Point click;
  Rect workArea;
  Point expected;
};

class PopupPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(PopupPlacement, StaysInsideTheWorkArea) {
  const auto& c = GetParam();
  const Point corner = placePopup(c.click, kWidth, kHeight, c.workArea);
  EXPECT_EQ(corner.x, c.expected.x) << c.what;
  EXPECT_EQ(corner.y, c.expected.y) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupPlacement,
    testing::Values(
        // A panel at the top: the popup hangs below the click, centred on it.
        PlacementCase{"top panel", {800, 24}, {0, 28, 1920, 1052}, {570, 28}},
        // A panel at the bottom: no room below, so the popup sits above the click.
        PlacementCase{"bottom panel", {800, 1070}, {0, 0, 1920, 1050}, {570, 290}},
        // Near the right edge the popup is pushed left.
        PlacementCase{"right edge", {1910, 24}, {0, 28, 1920, 1052}, {1460, 28}},
        // Near the left edge of a second monitor.
        PlacementCase{"second monitor", {1930, 24}, {1920, 28, 1280, 996}, {1920, 28}},
        // A screen smaller than the popup keeps its top-left corner visible.
        PlacementCase{"tiny screen", {100, 10}, {0, 0, 400, 600}, {0, 0}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) if (c == ' ') c = '_';
      return name;
    });

}  // namespace
}  // namespace tembrix
