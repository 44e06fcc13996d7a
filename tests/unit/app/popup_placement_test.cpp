#include <gtest/gtest.h>

#include <cctype>

#include "app/popup_placement.h"

namespace tembrix {
namespace {

const Rect kFullHd{0, 0, 1920, 1080};

struct PlacementCase {
  const char* what;
  std::optional<Rect> icon;
  Rect monitor;
  Rect workArea;
  Rect expected;
};

class PopupPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(PopupPlacement, SitsNextToTheIconInsideTheWorkArea) {
  const auto& c = GetParam();
  const PopupGeometry geometry = placePopup({c.icon, kPopupSize, c.monitor, c.workArea});
  EXPECT_EQ(geometry.frame, c.expected);
  EXPECT_EQ(geometry.atCorner, !c.icon);
  // Never outside the work area, whatever the case.
  EXPECT_GE(geometry.frame.x, c.workArea.x);
  EXPECT_GE(geometry.frame.y, c.workArea.y);
  EXPECT_LE(geometry.frame.right(), c.workArea.right());
  EXPECT_LE(geometry.frame.bottom(), c.workArea.bottom());
}

Rect click(int x, int y) { return {x, y, 0, 0}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupPlacement,
    testing::Values(
        // A panel at the top: the popup hangs below the panel, centred on the click.
        PlacementCase{"top panel", click(800, 24), kFullHd, {0, 28, 1920, 1052}, {570, 28, 460, 760}},
        // A panel at the bottom: the popup stands on it.
        PlacementCase{"bottom panel", click(800, 1070), kFullHd, {0, 0, 1920, 1050}, {570, 290, 460, 760}},
        // Near the right edge the popup is pushed left.
        PlacementCase{"right edge", click(1910, 24), kFullHd, {0, 28, 1920, 1052}, {1460, 28, 460, 760}},
        // Just right of the boundary of two monitors: all of it on the second.
        PlacementCase{"second monitor", click(1930, 24), {1920, 0, 1280, 1024}, {1920, 28, 1280, 996},
                      {1920, 28, 460, 760}},
        // A vertical panel on the left: beside it, level with the click where it fits.
        PlacementCase{"left panel", click(24, 900), kFullHd, {48, 0, 1872, 1080}, {48, 320, 460, 760}},
        PlacementCase{"right panel", click(1900, 300), kFullHd, {0, 0, 1872, 1080}, {1412, 0, 460, 760}},
        // A panel that reserves no space: below the click, or above it without room below.
        PlacementCase{"no strut, room below", click(700, 30), {0, 0, 1280, 1024}, {0, 0, 1280, 1024},
                      {470, 30, 460, 760}},
        PlacementCase{"no strut, no room below", click(700, 1000), {0, 0, 1280, 1024}, {0, 0, 1280, 1024},
                      {470, 240, 460, 760}},
        // The icon's own area (an XEmbed tray): the popup does not cover it.
        PlacementCase{"icon area", Rect{1200, 2, 24, 24}, {0, 0, 1280, 1024}, {0, 0, 1280, 1024},
                      {820, 26, 460, 760}},
        // A 1280x800 screen with a bottom panel: shorter, and the panel stays free.
        PlacementCase{"short screen", click(900, 780), {0, 0, 1280, 800}, {0, 0, 1280, 756},
                      {670, 0, 460, 756}},
        PlacementCase{"laptop, top panel", click(1300, 12), {0, 0, 1366, 768}, {0, 27, 1366, 741},
                      {906, 27, 460, 741}},
        // Narrower and shorter than the popup: it fills the work area.
        PlacementCase{"tiny screen", click(100, 10), {0, 0, 400, 600}, {0, 0, 400, 600}, {0, 0, 400, 600}},
        // Without an icon, the corner next to the panel.
        PlacementCase{"corner, top panel", std::nullopt, {0, 0, 1280, 800}, {0, 32, 1280, 768},
                      {820, 32, 460, 760}},
        PlacementCase{"corner, bottom panel", std::nullopt, {0, 0, 1366, 768}, {0, 0, 1366, 720},
                      {906, 0, 460, 720}},
        PlacementCase{"corner, left panel", std::nullopt, kFullHd, {48, 0, 1872, 1080}, {48, 320, 460, 760}},
        PlacementCase{"corner, right panel", std::nullopt, kFullHd, {0, 0, 1872, 1080},
                      {1412, 320, 460, 760}},
        PlacementCase{"corner, no panel", std::nullopt, {1280, 0, 1280, 1024}, {1280, 0, 1280, 1024},
                      {2100, 0, 460, 760}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(PopupPlacementEdges, AWorkAreaOffTheMonitorFallsBackToTheMonitor) {
  // Some desktops report one work area for all monitors; on the second
  // monitor it does not apply.
  const auto geometry = placePopup({click(2000, 10), kPopupSize, {1920, 0, 1280, 1024}, {0, 0, 1920, 1050}});
  EXPECT_EQ(geometry.frame, (Rect{1920, 10, 460, 760}));
}

TEST(PopupPlacementEdges, ThePanelSideIsTheWidestUncoveredStrip) {
  EXPECT_EQ(panelEdge(kFullHd, {0, 32, 1920, 1048}), ScreenEdge::Top);
  EXPECT_EQ(panelEdge(kFullHd, {0, 0, 1920, 1040}), ScreenEdge::Bottom);
  EXPECT_EQ(panelEdge(kFullHd, {0, 24, 1920, 1016}), ScreenEdge::Bottom);  // a thin top bar and a dock
  EXPECT_EQ(panelEdge(kFullHd, {64, 0, 1856, 1080}), ScreenEdge::Left);
  EXPECT_EQ(panelEdge(kFullHd, {0, 0, 1856, 1080}), ScreenEdge::Right);
  EXPECT_EQ(panelEdge(kFullHd, kFullHd), ScreenEdge::Top);
}

}  // namespace
}  // namespace tembrix
