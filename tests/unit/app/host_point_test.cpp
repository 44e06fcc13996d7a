#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/host_point.h"

namespace tembrix {
namespace {

// 2560x1600 device pixels at a scale of 2.
const std::vector<Rect> kOneMonitor{{0, 0, 1280, 800}};
// Two monitors, the right one higher than the left one: between them lie
// points that are on neither.
const std::vector<Rect> kStaggered{{0, 400, 1280, 800}, {1280, 0, 1280, 800}};
const std::vector<Rect> kLeftOfPrimary{{-1280, 0, 1280, 800}, {0, 0, 1280, 800}};

struct HostPointCase {
  const char* what;
  Point host;
  HostPointContext context;
  Point expected;
};

class HostPoint : public testing::TestWithParam<HostPointCase> {};

TEST_P(HostPoint, LandsInGdkCoordinates) {
  const auto& c = GetParam();
  EXPECT_EQ(hostPointToGdk(c.host, c.context), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostPoint,
    testing::Values(
        // The XFCE panel under GDK_SCALE=2 sends its own (GDK) coordinates;
        // the pointer, right under the click, tells.
        HostPointCase{"panel sends gdk units", {1269, 15}, {2, Point{1269, 15}, kOneMonitor}, {1269, 15}},
        HostPointCase{"panel sends device pixels", {2538, 31}, {2, Point{1269, 15}, kOneMonitor}, {1269, 15}},
        // A host that sends the icon's corner rather than the click point.
        HostPointCase{"icon corner in gdk units", {1250, 2}, {2, Point{1269, 15}, kOneMonitor}, {1250, 2}},
        HostPointCase{"icon corner in device pixels", {2500, 4}, {2, Point{1269, 15}, kOneMonitor}, {1250, 2}},
        // Near the screen's origin both readings are near the pointer: the nearer wins.
        HostPointCase{"origin, device pixels", {40, 20}, {2, Point{21, 10}, kOneMonitor}, {20, 10}},
        HostPointCase{"origin, gdk units", {40, 20}, {2, Point{39, 19}, kOneMonitor}, {40, 20}},
        // A pointer far from both readings (stale, as under XWayland) says nothing:
        // the only reading on a monitor wins, else device pixels.
        HostPointCase{"stale pointer, both fit", {2538, 31}, {2, Point{200, 400}, kOneMonitor}, {1269, 15}},
        HostPointCase{"stale pointer, only gdk fits", {1300, 300}, {2, Point{200, 900}, kStaggered}, {1300, 300}},
        HostPointCase{"no pointer, only device fits", {2538, 31}, {2, std::nullopt, kOneMonitor}, {1269, 15}},
        HostPointCase{"no pointer, both fit", {1269, 15}, {2, std::nullopt, kOneMonitor}, {634, 7}},
        HostPointCase{"left of the primary monitor", {-3, 5}, {2, std::nullopt, kLeftOfPrimary}, {-2, 2}},
        // Without a scale there is nothing to decide.
        HostPointCase{"no scale", {2538, 31}, {1, Point{100, 100}, kOneMonitor}, {2538, 31}},
        HostPointCase{"no scale known", {1301, 41}, {0, std::nullopt, {}}, {1301, 41}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace tembrix
