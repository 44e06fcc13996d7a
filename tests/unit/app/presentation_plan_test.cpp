/*
 * Checks how the kind of display, an event time and a startup token become a plan, which says what
 * the token is used as and which time goes with it.
 */
#include <gtest/gtest.h>

#include "app/presentation_plan.h"

namespace tembrix {
namespace {

struct PlanCase {
  const char* what;
  DisplayKind display;
  // 0 stands for no event time.
  std::uint32_t time;
  const char* token;
  PresentationPlan expected;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.what; }

class Presentation : public testing::TestWithParam<PlanCase> {};

TEST_P(Presentation, HandsTheTokenOnTheDisplaysOwnWay) {
  const auto& c = GetParam();
  EXPECT_EQ(planPresentation(c.display, c.time, c.token), c.expected) << c.what;
}

using enum DisplayKind;
using enum TokenUse;
// On X11 the event's time wins over the token's: 1234 with launcher_TIME98765 stays 1234, while 0
// takes the 98765 after _TIME.
INSTANTIATE_TEST_SUITE_P(
    Cases, Presentation,
    testing::Values(
        PlanCase{"x11 click", X11, 1234, "", {Ignored, 1234}},
        PlanCase{"x11 no time no token", X11, 0, "", {Ignored, 0}},
        // A launcher's startup id: its time stands in for the missing event.
        PlanCase{"x11 startup id", X11, 0, "launcher/tembrix/7-0-host_TIME98765", {StartupId, 98765}},
        PlanCase{"x11 startup id after a click", X11, 1234, "launcher_TIME98765", {StartupId, 1234}},
        PlanCase{"x11 token without a time", X11, 0, "e4f1c2d0", {StartupId, 0}},
        // On Wayland the token goes to the compositor; no X time comes of it.
        PlanCase{"wayland token", Wayland, 0, "e4f1c2d0", {ActivationToken, 0}},
        PlanCase{"wayland startup id", Wayland, 0, "launcher_TIME98765", {ActivationToken, 0}},
        PlanCase{"wayland no token", Wayland, 0, "", {Ignored, 0}},
        PlanCase{"other display", Other, 7, "e4f1c2d0", {Ignored, 7}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here. Spaces are the only other
      // characters in the present names, so a case with punctuation needs more than this
      // replacement.
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace tembrix
