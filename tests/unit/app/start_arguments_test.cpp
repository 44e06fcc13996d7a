/*
 * Checks how command line arguments are split into options and addresses, and how a launch time is
 * read from a startup id.
 */
#include <gtest/gtest.h>

#include "app/start_arguments.h"

namespace tembrix {
namespace {

struct ArgumentsCase {
  std::vector<std::string> arguments;
  bool atLogin;
  std::vector<std::string> urls;
};

TEST(StartArguments, TellOptionsFromAddresses) {
  // Unknown options are dropped, but a lone dash counts as an address. The first double dash is
  // dropped itself and ends the options, so an --autostart after it is kept as an address and
  // leaves atLogin false.
  const ArgumentsCase cases[] = {
      {{}, false, {}},
      {{"--autostart"}, true, {}},
      {{"tembrix://signin?x=1", "--autostart"}, true, {"tembrix://signin?x=1"}},
      {{"--some-later-option", "tembrix://a"}, false, {"tembrix://a"}},
      {{"--", "--autostart", "tembrix://b"}, false, {"--autostart", "tembrix://b"}},
      {{"-", "--"}, false, {"-"}},
  };
  for (const auto& c : cases) {
    const StartArguments start = parseStartArguments(c.arguments);
    EXPECT_EQ(start.atLogin, c.atLogin) << testing::PrintToString(c.arguments);
    EXPECT_EQ(start.urls, c.urls) << testing::PrintToString(c.arguments);
  }
}

TEST(StartArguments, StartupIdsMayCarryTheLaunchTime) {
  EXPECT_EQ(startupIdTime("gnome-shell/Tembrix/1234-0-host_TIME98765"), 98765u);
  EXPECT_EQ(startupIdTime("_TIME42"), 42u);
  EXPECT_EQ(startupIdTime("a_TIME1_TIME7"), 7u);  // the last one counts
  // Zero stands for no known time, be it that the marker is missing or that no digits follow it.
  EXPECT_EQ(startupIdTime("e4f1c2d0-5a8b-4c3e-9f00-activation-token"), 0u);
  EXPECT_EQ(startupIdTime("id_TIME"), 0u);
  EXPECT_EQ(startupIdTime("id_TIMEabc"), 0u);
  EXPECT_EQ(startupIdTime(""), 0u);
}

}  // namespace
}  // namespace tembrix
