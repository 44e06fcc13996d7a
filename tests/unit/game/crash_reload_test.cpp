/*
 * Replays lists of death times against a CrashReloadLimiter with a clock set by hand and compares
 * its answers. Three reloads are allowed within a sliding minute; a further death in it is
 * refused, and so is each one after that.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/crash_reload.h"

namespace tembrix {
namespace {

using std::chrono::seconds;

struct Case {
  const char* what;
  std::vector<int> deathsAtSecond;
  std::vector<bool> reloads;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class CrashReload : public testing::TestWithParam<Case> {};

TEST_P(CrashReload, Decides) {
  CrashReloadLimiter::Clock::time_point now{};
  // The limiter reads now by reference, so setting it moves the limiter's time without waiting.
  CrashReloadLimiter limiter([&] { return now; });
  std::vector<bool> reloads;
  for (int second : GetParam().deathsAtSecond) {
    now = CrashReloadLimiter::Clock::time_point{} + seconds(second);
    reloads.push_back(limiter.allowReload());
  }
  EXPECT_EQ(reloads, GetParam().reloads);
}

// In {0, 30, 50, 61, 62} the death at 0 has left the window by 61, but at 62 those at 30, 50 and
// 61 still count. At exactly 60 seconds the first death still counts too.
INSTANTIATE_TEST_SUITE_P(
    Table, CrashReload,
    testing::Values(
        Case{"one death", {0}, {true}},
        Case{"three in a minute", {0, 1, 2}, {true, true, true}},
        Case{"a fourth within the minute gives up", {0, 1, 2, 3}, {true, true, true, false}},
        Case{"the fourth exactly a minute after the first", {0, 20, 40, 60}, {true, true, true, false}},
        Case{"spread over more than a minute", {0, 30, 50, 61, 62}, {true, true, true, true, false}},
        Case{"once given up, for good", {0, 1, 2, 3, 500, 1000}, {true, true, true, false, false, false}},
        Case{"now and then, for hours", {0, 100, 200, 300, 400, 3600}, {true, true, true, true, true, true}}));

}  // namespace
}  // namespace tembrix
