#include <gtest/gtest.h>

#include "app/layer_placement.h"

namespace tembrix {
namespace {

struct LayerCase {
  const char* what;
  Rect monitor;
  Rect gdkWorkArea;  // what GDK reports; the monitor itself on Wayland
  std::optional<Rect> icon;
  LayerAnchors expected;
  Size size;
};

// Named by the case in test lists, not by its bytes.
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.what; }

class LayerPopup : public testing::TestWithParam<LayerCase> {};

// The placement shared with X11 windows, then turned into anchors: the surface
// hangs from the panel at the icon, at the size the work area allows.
TEST_P(LayerPopup, HangsFromThePanelAtTheIcon) {
  const auto& c = GetParam();
  PopupRequest request;
  request.icon = c.icon;
  request.monitor = c.monitor;
  request.workArea = layerWorkArea(c.monitor, c.gdkWorkArea, c.icon);
  const PopupGeometry geometry = placePopup(request);
  EXPECT_EQ(layerAnchors(geometry, request.workArea), c.expected) << c.what;
  EXPECT_EQ((Size{geometry.frame.width, geometry.frame.height}), c.size) << c.what;
}

constexpr Rect kFullHd{0, 0, 1920, 1080};
constexpr Size kFull{460, 760};

LayerAnchors topLeft(int left, int top) { return {true, false, true, false, top, 0, left, 0}; }
LayerAnchors bottomLeft(int left, int bottom) { return {false, true, true, false, 0, bottom, left, 0}; }
LayerAnchors leftTop(int left, int top) { return topLeft(left, top); }

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerPopup,
    testing::Values(
        // swaybar's click lies inside the bar: centred on it, right beside the bar.
        LayerCase{"top bar", kFullHd, kFullHd, Rect{1000, 9, 0, 0}, topLeft(770, 0), kFull},
        LayerCase{"bottom bar", kFullHd, kFullHd, Rect{1000, 1070, 0, 0}, bottomLeft(770, 0), kFull},
        // The icon at the far right: the popup stays on the output.
        LayerCase{"right end", kFullHd, kFullHd, Rect{1910, 9, 0, 0}, topLeft(1460, 0), kFull},
        // Margins count from the output that holds the icon, not the layout.
        LayerCase{"second output", {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, Rect{2000, 9, 0, 0},
                  topLeft(0, 0), kFull},
        LayerCase{"output below another", {0, 1080, 1920, 1080}, {0, 1080, 1920, 1080}, Rect{700, 1090, 0, 0},
                  topLeft(470, 0), kFull},
        // Too short for the popup and a panel of unknown size: room kept for the panel.
        LayerCase{"short output", {0, 0, 1366, 768}, {0, 0, 1366, 768}, Rect{1000, 9, 0, 0}, topLeft(770, 0),
                  {460, 768 - kLayerPanelAllowance}},
        LayerCase{"short output, bottom bar", {0, 0, 1280, 800}, {0, 0, 1280, 800}, Rect{1000, 790, 0, 0},
                  bottomLeft(770, 0), {460, 800 - kLayerPanelAllowance}},
        LayerCase{"just tall enough", {0, 0, 1280, 760 + kLayerPanelAllowance},
                  {0, 0, 1280, 760 + kLayerPanelAllowance}, Rect{1000, 9, 0, 0}, topLeft(770, 0), kFull},
        // No icon known yet: the top right corner.
        LayerCase{"no icon", kFullHd, kFullHd, std::nullopt, topLeft(1460, 0), kFull},
        // A work area GDK does report is the compositor's own: taken as it is.
        LayerCase{"real work area, top panel", {0, 0, 1280, 800}, {0, 30, 1280, 770}, Rect{1000, 9, 0, 0},
                  topLeft(770, 0), {460, 760}},
        LayerCase{"real work area, left panel", {0, 0, 1280, 800}, {48, 0, 1232, 800}, Rect{20, 400, 0, 0},
                  leftTop(0, 20), {460, 760}},
        LayerCase{"real work area, right panel", {0, 0, 1280, 800}, {0, 0, 1232, 800}, Rect{1260, 400, 0, 0},
                  LayerAnchors{true, false, false, true, 20, 0, 0, 0}, {460, 760}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ' || c == ',') c = '_';
      }
      return name;
    });

TEST(LayerWorkArea, KeepsRoomForThePanelOnTheIconsSide) {
  EXPECT_EQ(layerWorkArea(kFullHd, kFullHd, Rect{10, 5, 20, 20}), (Rect{0, 64, 1920, 1016}));
  EXPECT_EQ(layerWorkArea(kFullHd, kFullHd, Rect{10, 1060, 20, 20}), (Rect{0, 0, 1920, 1016}));
  // A tiny output keeps at least half of itself.
  EXPECT_EQ(layerWorkArea({0, 0, 200, 100}, {0, 0, 200, 100}, Rect{10, 5, 0, 0}), (Rect{0, 50, 200, 50}));
  // An empty report from GDK is no work area.
  EXPECT_EQ(layerWorkArea(kFullHd, {}, std::nullopt), kFullHd);
}

}  // namespace
}  // namespace tembrix
