#include <gtest/gtest.h>

#include "app/layer_placement.h"

namespace tembrix {
namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 760;

struct LayerCase {
  const char* what;
  std::optional<Point> click;
  Rect output;
  LayerPlacement expected;
};

// Named by the case in test lists, not by its bytes.
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.what; }

class LayerPopup : public testing::TestWithParam<LayerCase> {};

TEST_P(LayerPopup, HangsFromThePanelAtTheIcon) {
  const auto& c = GetParam();
  const LayerPlacement got = placeLayerSurface(c.click, kWidth, kHeight, c.output);
  EXPECT_EQ(got.edge, c.expected.edge) << c.what;
  EXPECT_EQ(got.rightCorner, c.expected.rightCorner) << c.what;
  EXPECT_EQ(got.marginLeft, c.expected.marginLeft) << c.what;
  EXPECT_EQ(got.height, c.expected.height) << c.what;
}

using enum OutputEdge;
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerPopup,
    testing::Values(
        // swaybar at the top: the click lies inside the bar; centred on it.
        LayerCase{"top bar", Point{1000, 9}, {0, 0, 1920, 1080}, {Top, false, 770, kHeight}},
        LayerCase{"bottom bar", Point{1000, 1070}, {0, 0, 1920, 1080}, {Bottom, false, 770, kHeight}},
        // The icon at the far right: the popup stays on the output.
        LayerCase{"right end", Point{1910, 9}, {0, 0, 1920, 1080}, {Top, false, 1460, kHeight}},
        // Margins count from the output that holds the icon, not the layout.
        LayerCase{"second output", Point{2000, 9}, {1920, 0, 1280, 1024}, {Top, false, 0, kHeight}},
        LayerCase{"output below another", Point{700, 1090}, {0, 1080, 1920, 1080}, {Top, false, 470, kHeight}},
        // Too short for the popup and a panel: shrunk, leaving room for the panel.
        LayerCase{"short output", Point{1000, 9}, {0, 0, 1366, 768}, {Top, false, 770, 704}},
        LayerCase{"just too short", Point{1000, 9}, {0, 0, 1280, kHeight + 63}, {Top, false, 770, kHeight - 1}},
        LayerCase{"just tall enough", Point{1000, 9}, {0, 0, 1280, kHeight + 64}, {Top, false, 770, kHeight}},
        LayerCase{"bottom bar short output", Point{1000, 790}, {0, 0, 1280, 800}, {Bottom, false, 770, 736}},
        // No click known: the corner next to a top panel.
        LayerCase{"no click", std::nullopt, {0, 0, 1920, 1080}, {Top, true, 0, kHeight}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) if (c == ' ') c = '_';
      return name;
    });

}  // namespace
}  // namespace tembrix
