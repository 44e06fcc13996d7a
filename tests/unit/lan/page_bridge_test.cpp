// The "lan" command reading and the event snippet.
#include "lan/page_bridge.h"

#include <gtest/gtest.h>

#include "app/language.h"
#include "tests/unit/lan/fake_platform.h"

namespace tembrix {
namespace {

using lan::test::FakePlatform;
using nlohmann::json;

class PageBridgeTest : public ::testing::Test {
 protected:
  // Makes a link on the fake platform so that "send" has somewhere to go.
  void link() {
    lan.browse();
    platform->browser->report({"Peer #1"});
    lan.join("Peer #1");
  }
  std::function<void(const json&)> forwarder() {
    return [this](const json& event) { forwarded.push_back(event); };
  }

  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  LAN lan{platform};
  std::vector<json> forwarded;
};

TEST_F(PageBridgeTest, CommandsWithoutAStringCmdAreIgnoredAndInstallNothing) {
  for (const json& command : {json("{\"cmd\":\"host\"}"), json::array({"host"}), json{{"name", "x"}},
                              json{{"cmd", 1}}, json{{"cmd", nullptr}}, json(nullptr)}) {
    handleLanCommand(lan, command, forwarder());
    EXPECT_FALSE(lan.emit) << command.dump();
  }
  EXPECT_EQ(platform->listenersMade, 0);
}

TEST_F(PageBridgeTest, AnUnknownCommandInstallsTheForwarderAndCallsNothing) {
  handleLanCommand(lan, json{{"cmd", "HOST"}}, forwarder());
  ASSERT_TRUE(lan.emit);
  EXPECT_EQ(platform->listenersMade, 0);
  EXPECT_FALSE(platform->browser);
}

TEST_F(PageBridgeTest, TheForwarderIsInPlaceBeforeTheCommandRuns) {
  handleLanCommand(lan, json{{"cmd", "join"}, {"name", "Nobody"}}, forwarder());
  handleLanCommand(lan, json{{"cmd", "join"}, {"name", 5}}, forwarder());
  handleLanCommand(lan, json{{"cmd", "join"}}, forwarder());
  const json notFound = {{"ev", "error"}, {"text", "Peer not found"}};
  EXPECT_EQ(forwarded, (std::vector<json>{notFound, notFound, notFound}));
}

TEST_F(PageBridgeTest, EachCommandMakesItsCall) {
  handleLanCommand(lan, json{{"cmd", "host"}}, forwarder());
  EXPECT_EQ(platform->listenersMade, 1);
  handleLanCommand(lan, json{{"cmd", "browse"}}, forwarder());
  ASSERT_TRUE(platform->browserAlive);
  platform->browser->report({"Peer #1"});
  handleLanCommand(lan, json{{"cmd", "join"}, {"name", "Peer #1"}}, forwarder());
  ASSERT_EQ(platform->connections.size(), 1u);
  auto connection = platform->connections[0];
  for (const json& data : {json(3), json("text"), json::array({1, "a"}), json{{"k", {true, nullptr}}}}) {
    handleLanCommand(lan, json{{"cmd", "send"}, {"data", data}}, forwarder());
  }
  handleLanCommand(lan, json{{"cmd", "send"}}, forwarder());
  EXPECT_EQ(connection->sent, (std::vector<std::string>{"[1,\"a\"]\n", "{\"k\":[true,null]}\n"}));
  handleLanCommand(lan, json{{"cmd", "leave"}}, forwarder());
  EXPECT_TRUE(connection->cancelled);
  EXPECT_FALSE(platform->browserAlive);
  EXPECT_FALSE(platform->listenerAlive);
}

TEST(LanEventScript, IsTheFixedSnippetWithBase64OfCompactUtf8Json) {
  EXPECT_EQ(lanEventScript(json{{"ev", "closed"}}),
            "window.__lan && window.__lan(JSON.parse(atob('eyJldiI6ImNsb3NlZCJ9')))");
  // {"ev":"error","text":"Sunucu açılamadı"}: ç and ı travel as their UTF-8 bytes.
  const auto script = lanEventScript(json{{"ev", "error"}, {"text", "Sunucu açılamadı"}});
  ASSERT_TRUE(script);
  const std::string encoded = base64Encode("{\"ev\":\"error\",\"text\":\"Sunucu açılamadı\"}");
  EXPECT_EQ(*script, "window.__lan && window.__lan(JSON.parse(atob('" + encoded + "')))");
  EXPECT_EQ(base64Encode("\xc3\xa7"), "w6c=");
  EXPECT_EQ(base64Encode(""), "");
}

TEST(LanEventScript, AnEventThatCannotBeSerialisedIsDropped) {
  EXPECT_FALSE(lanEventScript(json{{"ev", "msg"}, {"data", {std::string("\xc3")}}}));
  EXPECT_FALSE(lanEventScript(json{{"ev", "msg"}, {"data", {std::numeric_limits<double>::infinity()}}}));
}

}  // namespace
}  // namespace tembrix
