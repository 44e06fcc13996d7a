/*
 * Checks the wording of a guest's request to play, the script that tells the page which game to
 * show, and the limit on how often a notification may go out. The limit reads the time through a
 * function it is given, so the tests step a clock of their own instead of waiting. The wording
 * follows the global shellTurkish, which the fixture puts back after each parameterised case.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/guest_notification.h"
#include "common/language.h"

namespace tembrix {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Asks at each of these times (from a start) and lists the answers.
std::vector<bool> answersAt(const std::vector<milliseconds>& times) {
  // A fixed time point rather than the real clock, so each run sees the same times.
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  auto now = start;
  // The lambda captures now by reference, so each assignment in the loop moves the clock that
  // limit reads. A copy would leave it at the start.
  NotificationRateLimit limit([&now] { return now; });
  std::vector<bool> answers;
  for (const auto at : times) {
    now = start + at;
    answers.push_back(limit.allow());
  }
  return answers;
}

struct RateCase {
  const char* what;
  std::vector<milliseconds> times;
  // One answer per entry in times, in the same order.
  std::vector<bool> expected;
};

TEST(NotificationRateLimit, AtMostOneInTenSeconds) {
  // Exactly ten seconds is enough: 9999 ms is refused, 10 s goes. In the gap case 10 s goes
  // because 0 s was the last that went, and 20 s because 10 s was.
  const std::vector<RateCase> cases = {
      {"the first goes at once", {milliseconds(0)}, {true}},
      {"a flood goes once",
       {milliseconds(0), milliseconds(1), milliseconds(500), seconds(9)},
       {true, false, false, false}},
      {"ten seconds after the last that went", {milliseconds(0), milliseconds(9999), seconds(10)}, {true, false, true}},
      // Refused ones do not push the next one back.
      {"the gap counts from the last that went",
       {seconds(0), seconds(5), seconds(9), seconds(10), seconds(15), seconds(20)},
       {true, false, false, true, false, true}},
      {"far apart, each goes", {seconds(0), seconds(60), seconds(3600)}, {true, true, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(answersAt(c.times), c.expected) << c.what;
}

struct TextCase {
  bool turkish;
  const char* game;
  const char* expected;
};

class GuestText : public testing::TestWithParam<TextCase> {
 protected:
  // The global outlives the test, so a Turkish case must not leave it set for the next one.
  void TearDown() override { shellTurkish = false; }
};

TEST_P(GuestText, NamesThePlayerAndTheGameAsThePageDoes) {
  shellTurkish = GetParam().turkish;
  EXPECT_EQ(guestNotificationText("Ayşe", GetParam().game), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, GuestText,
    testing::Values(TextCase{false, "connect4", "Ayşe wants to play Connect Four"},
                    TextCase{false, "memory", "Ayşe wants to play Memory"},
                    TextCase{false, "reversi", "Ayşe wants to play Reversi"},
                    TextCase{true, "connect4", "Ayşe Dört Bağla oynamak istiyor"},
                    TextCase{true, "memory", "Ayşe Hafıza oynamak istiyor"},
                    TextCase{true, "reversi", "Ayşe Reversi oynamak istiyor"}));

TEST(GuestText, ThePageIsToldTheGameAsAQuotedString) {
  EXPECT_EQ(showGameScript("memory"), R"(window.__showGame && window.__showGame("memory"))");
  // An id without a known name gives an empty string, not the id itself.
  EXPECT_EQ(lanGameName("snake"), "");
}

}  // namespace
}  // namespace tembrix
