/*
 * Checks how the usable area of a monitor is taken from sway's list of workspaces, and that the
 * popup placed with it ends at the bar. The table feeds swayWorkArea replies built in memory, so
 * no running sway is needed. The last test passes the result on through layerWorkArea and
 * placePopup.
 */
#include <gtest/gtest.h>

#include "app/layer_placement.h"
#include "app/sway_work_area.h"

namespace tembrix {
namespace {

using nlohmann::json;

// Holds the visible flag and the rect that the cases vary, plus a name, in the nested form of
// sway's reply.
json workspace(const char* name, bool visible, Rect rect) {
  return {{"name", name},
          {"visible", visible},
          {"rect", {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}}}};
}

struct WorkAreaCase {
  const char* what;
  json reply;
  std::optional<Rect> expected;
};

void PrintTo(const WorkAreaCase& c, std::ostream* os) { *os << c.what; }

class SwayWorkArea : public testing::TestWithParam<WorkAreaCase> {};

const Rect kLeft{0, 0, 1280, 800};

TEST_P(SwayWorkArea, IsTheVisibleWorkspaceOnTheMonitor) {
  EXPECT_EQ(swayWorkArea(GetParam().reply, kLeft), GetParam().expected);
}

// On the 800 high monitor a workspace of 777 leaves 23 for the bar, below it when y is 0 and above
// it when y is 23. A workspace at x 1280 begins where this monitor ends, so it belongs to another
// one. A discarded value is what the JSON library yields for unparsable text when exceptions are
// off.
INSTANTIATE_TEST_SUITE_P(
    Replies, SwayWorkArea,
    testing::Values(
        WorkAreaCase{"BarAtTheBottom", json::array({workspace("1", true, {0, 0, 1280, 777})}), Rect{0, 0, 1280, 777}},
        WorkAreaCase{"BarAtTheTop", json::array({workspace("1", true, {0, 23, 1280, 777})}), Rect{0, 23, 1280, 777}},
        WorkAreaCase{"HiddenWorkspacesDoNotCount",
                     json::array({workspace("1", false, {0, 30, 1280, 770}), workspace("2", true, {0, 0, 1280, 777})}),
                     Rect{0, 0, 1280, 777}},
        WorkAreaCase{"TheOneOnThisMonitor",
                     json::array({workspace("1", true, {1280, 0, 1920, 1057}), workspace("2", true, {0, 23, 1280, 777})}),
                     Rect{0, 23, 1280, 777}},
        WorkAreaCase{"NoneOnThisMonitor", json::array({workspace("1", true, {1280, 0, 1920, 1057})}), std::nullopt},
        WorkAreaCase{"NotAList", json::object({{"error", "unknown"}}), std::nullopt},
        WorkAreaCase{"NotJson", json(json::value_t::discarded), std::nullopt},
        WorkAreaCase{"ARectWithoutNumbers",
                     json::array({{{"visible", true}, {"rect", {{"x", "0"}, {"y", 0}, {"width", 1}, {"height", 1}}}}}),
                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

// Before any click the popup goes to the corner beside the bar that holds
// the tray, wherever sway has put it.
TEST(SwayWorkArea, PutsThePopupBesideABottomBarBeforeAnyClick) {
  PopupRequest request;
  request.monitor = kLeft;
  // The height of 760 fits into the 777 available, so it must come out unchanged.
  request.preferred = {460, 760};
  request.workArea = layerWorkArea(kLeft, *swayWorkArea(json::array({workspace("1", true, {0, 0, 1280, 777})}), kLeft),
                                   std::nullopt);
  const Rect frame = placePopup(request).frame;
  EXPECT_EQ(frame.right(), 1280);
  EXPECT_EQ(frame.bottom(), 777);
  EXPECT_EQ(frame.height, 760);
}

}  // namespace
}  // namespace tembrix
