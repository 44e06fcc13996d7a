/*
 * Checks the state machine that decides whether the app sits in a tray, shows a window or quits.
 * It is fed answers about two kinds of tray, requests by the user and ticks, and its mode is
 * compared after every step. The time comes in with each call, so a minute passes without waiting,
 * and nextDeadline tells the caller when the next tick is due.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/shell_mode.h"

namespace tembrix {
namespace {

using std::chrono::milliseconds;

// The inputs the machine takes, each passed on to its own method in the test below.
enum class Event { StatusNotifierHost, XEmbedTray, Tick, UserAsks };

struct Step {
  int at;  // milliseconds since the start
  Event event;
  bool present;  // for the two tray kinds
  // The mode right after this event, not at the end of the case.
  ShellMode expected;
};

struct ModeCase {
  const char* what;
  // At login the wait for a tray is 15 s instead of 3 s, and it ends in Quit instead of Windowed.
  bool startedAtLogin;
  std::vector<Step> steps;
};

// Lets a failure show the mode as a word. The switch has no default, so a compiler that warns
// about enums can point out a mode that is not named here.
const char* name(ShellMode mode) {
  switch (mode) {
    case ShellMode::Deciding: return "Deciding";
    case ShellMode::Tray: return "Tray";
    case ShellMode::Windowed: return "Windowed";
    case ShellMode::Quit: return "Quit";
  }
  return "?";
}

class ShellModes : public testing::TestWithParam<ModeCase> {};

TEST_P(ShellModes, FollowTheSessionsTrays) {
  const auto& c = GetParam();
  ShellModeMachine machine(c.startedAtLogin, milliseconds(0));
  EXPECT_EQ(machine.mode(), ShellMode::Deciding);
  // One machine runs through all the steps, so each result builds on the events before it.
  for (const Step& step : c.steps) {
    const milliseconds now(step.at);
    switch (step.event) {
      case Event::StatusNotifierHost: machine.setStatusNotifierHost(step.present, now); break;
      case Event::XEmbedTray: machine.setXEmbedTray(step.present, now); break;
      case Event::Tick: machine.tick(now); break;
      case Event::UserAsks: machine.userAskedForGame(now); break;
    }
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(name(machine.mode()), name(step.expected)) << c.what << ", at " << step.at << " ms";
  }
}

constexpr auto Sni = Event::StatusNotifierHost;
constexpr auto XEmbed = Event::XEmbedTray;
constexpr auto Tick = Event::Tick;
constexpr auto Asks = Event::UserAsks;
constexpr auto Deciding = ShellMode::Deciding;
constexpr auto Tray = ShellMode::Tray;
constexpr auto Windowed = ShellMode::Windowed;
constexpr auto Quit = ShellMode::Quit;

// A tray that leaves has 10 s to return: gone at 1000, the mode is still Tray at 10999 and
// Windowed at 11000. A user who asks at login before the answers are in leaves 3 s for them, so
// asking at 2000 gives Windowed at 5000; once both answers are no, asking opens the window at
// once. Windowed still gives way to a tray that turns up, but Quit stays even when a host appears
// at 16000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellModes,
    testing::Values(
        ModeCase{"a StatusNotifierItem host", false, {{3, Sni, true, Tray}, {4, XEmbed, false, Tray}}},
        ModeCase{"an XEmbed tray only", false, {{5, Sni, false, Deciding}, {6, XEmbed, true, Tray}}},
        ModeCase{"no tray at all", false, {{5, XEmbed, false, Deciding}, {6, Sni, false, Windowed}}},
        ModeCase{"an answer that never comes counts as no tray",
                 false,
                 {{1, XEmbed, false, Deciding}, {2999, Tick, false, Deciding}, {3000, Tick, false, Windowed}}},
        ModeCase{"at login, a panel that comes late",
                 true,
                 {{5, Sni, false, Deciding},
                  {6, XEmbed, false, Deciding},
                  {10000, Tick, false, Deciding},
                  {14900, Sni, true, Tray}}},
        ModeCase{"at login, no panel within the wait",
                 true,
                 {{5, Sni, false, Deciding},
                  {6, XEmbed, false, Deciding},
                  {14999, Tick, false, Deciding},
                  {15000, Tick, false, Quit},
                  {16000, Sni, true, Quit}}},
        ModeCase{"at login, the user starts it again",
                 true,
                 {{5, Sni, false, Deciding}, {6, XEmbed, false, Deciding}, {2000, Asks, false, Windowed}}},
        ModeCase{"at login, the user starts it again before the answers",
                 true,
                 {{2000, Asks, false, Deciding}, {4999, Tick, false, Deciding}, {5000, Tick, false, Windowed}}},
        ModeCase{"a tray that comes after the window gets the icon",
                 false,
                 {{5, Sni, false, Deciding}, {6, XEmbed, false, Windowed}, {60000, XEmbed, true, Tray}}},
        ModeCase{"a panel that restarts within the grace",
                 false,
                 {{5, Sni, true, Tray},
                  {1000, Sni, false, Tray},
                  {6000, Tick, false, Tray},
                  {8000, Sni, true, Tray},
                  {30000, Tick, false, Tray}}},
        ModeCase{"a panel gone for good",
                 false,
                 {{5, Sni, true, Tray},
                  {1000, Sni, false, Tray},
                  {6000, XEmbed, false, Tray},  // a further answer does not restart the grace
                  {10999, Tick, false, Tray},
                  {11000, Tick, false, Windowed},
                  {20000, Sni, true, Tray}}},
        ModeCase{"one kind of tray leaving while the other stays",
                 false,
                 {{5, Sni, true, Tray}, {6, XEmbed, true, Tray}, {1000, Sni, false, Tray}, {60000, Tick, false, Tray}}}),
    [](const auto& info) {
      // Test names must be unique, so two cases may not differ only in characters that become
      // underscores.
      std::string text = info.param.what;
      for (char& ch : text) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return text;
    });

TEST(ShellModeDeadlines, AreTheOnesTheCallerMustWakeFor) {
  ShellModeMachine login(true, milliseconds(100));
  // Deadlines are absolute times on the caller's clock, not time left: the start at 100 plus 15 s.
  EXPECT_EQ(login.nextDeadline(), milliseconds(15100));
  login.setStatusNotifierHost(true, milliseconds(200));
  // With a tray present there is nothing to wait for.
  EXPECT_EQ(login.nextDeadline(), std::nullopt);
  login.setStatusNotifierHost(false, milliseconds(300));
  // The loss at 300 plus the 10 s grace. The login wait does not come back once a tray has been
  // there.
  EXPECT_EQ(login.nextDeadline(), milliseconds(10300));

  ShellModeMachine ordinary(false, milliseconds(0));
  EXPECT_EQ(ordinary.nextDeadline(), milliseconds(3000));
  ordinary.setStatusNotifierHost(false, milliseconds(10));
  ordinary.setXEmbedTray(false, milliseconds(20));
  // Both answers are no, so the mode settles at 20 ms without using up the 3 s, and the deadline
  // goes with it.
  EXPECT_EQ(ordinary.mode(), ShellMode::Windowed);
  EXPECT_EQ(ordinary.nextDeadline(), std::nullopt);
}

}  // namespace
}  // namespace tembrix
