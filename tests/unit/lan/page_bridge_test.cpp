// The "lan" command reading and the event snippet.
#include "lan/page_bridge.h"

#include <gtest/gtest.h>

#include "common/language.h"
#include "tests/unit/lan/fake_platform.h"

namespace tembrix {
namespace {

using lan::test::FakePlatform;
using nlohmann::json;

// Runs handleLanCommand on a LAN over a fake platform. Tests look at both ends: the calls the fake
// has recorded, and the events LAN emits, parsed into forwarded.
class PageBridgeTest : public ::testing::Test {
 protected:
  // Makes a link on the fake platform so that "send" has somewhere to go.
  void link() {
    // The order matters: the fake has no browser before browse(), and join() finds only a peer
    // that has been reported.
    lan.browse();
    platform->browser->report({"Peer #1"});
    lan.join("Peer #1");
  }
  // The callback keeps a pointer to the fixture, so it must not be called after the test ends.
  std::function<void(const lan::Event&)> forwarder() {
    return [this](const lan::Event& event) { forwarded.push_back(json::parse(event.text)); };
  }

  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  LAN lan{platform};
  std::vector<json> forwarded;
};

// The first case is a JSON string whose text looks like a command. It is not parsed a second time,
// so it counts as having no cmd, like the array, the number and the nulls. An empty lan.emit shows
// that the forwarder was not installed either.
TEST_F(PageBridgeTest, CommandsWithoutAStringCmdAreIgnoredAndInstallNothing) {
  for (const json& command : {json("{\"cmd\":\"host\"}"), json::array({"host"}), json{{"name", "x"}},
                              json{{"cmd", 1}}, json{{"cmd", nullptr}}, json(nullptr)}) {
    handleLanCommand(lan, command, forwarder());
    EXPECT_FALSE(lan.emit) << command.dump();
  }
  EXPECT_EQ(platform->listenersMade, 0);
}

// Command names are matched with their case, so "HOST" is unknown. Its cmd is still a string,
// which is all the forwarder needs to be installed.
TEST_F(PageBridgeTest, AnUnknownCommandInstallsTheForwarderAndCallsNothing) {
  handleLanCommand(lan, json{{"cmd", "HOST"}}, forwarder());
  ASSERT_TRUE(lan.emit);
  EXPECT_EQ(platform->listenersMade, 0);
  EXPECT_FALSE(platform->browser);
}

// The first join fails during the call itself, so its error would be lost if the forwarder were
// installed afterwards. A name that is a number or missing ends in the same error as an unknown
// one, hence three equal events.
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
  // Only arrays and objects are sent. The number, the text and the later send without data leave
  // no trace, so five sends give two frames, each compact JSON ended by a newline.
  for (const json& data : {json(3), json("text"), json::array({1, "a"}), json{{"k", {true, nullptr}}}}) {
    handleLanCommand(lan, json{{"cmd", "send"}, {"data", data}}, forwarder());
  }
  handleLanCommand(lan, json{{"cmd", "send"}}, forwarder());
  EXPECT_EQ(connection->sent, (std::vector<std::string>{"[1,\"a\"]\n", "{\"k\":[true,null]}\n"}));
  handleLanCommand(lan, json{{"cmd", "leave"}}, forwarder());
  // One leave undoes everything the earlier commands started: the connection, the browser and the
  // listener.
  EXPECT_TRUE(connection->cancelled);
  EXPECT_FALSE(platform->browserAlive);
  EXPECT_FALSE(platform->listenerAlive);
}

// Base64 has no quotes, backslashes or line breaks, so no event text can end the quoted literal
// early. The window.__lan test in front makes the snippet do nothing on a page without that
// function. Only the event's text goes into the snippet, not its first field.
TEST(LanEventScript, IsTheFixedSnippetWithBase64OfTheEventsUtf8Text) {
  EXPECT_EQ(lanEventScript({"closed", "{\"ev\":\"closed\"}"}),
            "window.__lan && window.__lan(JSON.parse(atob('eyJldiI6ImNsb3NlZCJ9')))");
  // ç and ı travel as their UTF-8 bytes.
  const std::string text = "{\"ev\":\"error\",\"text\":\"Sunucu açılamadı\"}";
  EXPECT_EQ(lanEventScript({"error", text}),
            "window.__lan && window.__lan(JSON.parse(atob('" + base64Encode(text) + "')))");
  // The bits of C3 A7 split into 110000 111010 0111(00), that is 48, 58 and 28: "w", "6" and "c",
  // with one "=" as padding.
  EXPECT_EQ(base64Encode("\xc3\xa7"), "w6c=");
  EXPECT_EQ(base64Encode(""), "");
}

TEST(LanEvents, AnEventThatCannotBeSerialisedIsDropped) {
  // A platform error text that is not valid UTF-8 cannot become JSON.
  auto platform = std::make_shared<FakePlatform>();
  LAN lan(platform);
  std::vector<std::string> texts;
  lan.emit = [&](const lan::Event& event) { texts.push_back(event.text); };
  lan.browse();
  // C3 opens a two-byte UTF-8 character that never gets its second byte. Only this event is lost;
  // the next failure still reaches emit.
  platform->browser->state(lan::State::failed, "bad \xc3");
  platform->browser->state(lan::State::failed, "good");
  EXPECT_EQ(texts, std::vector<std::string>{"{\"ev\":\"error\",\"text\":\"good\"}"});
}

// The feed: snippets on their way to the page, and LAN held while too many
// are. The page here runs each snippet when the test says so.
class LanPageFeedTest : public PageBridgeTest {
 protected:
  // Sends LAN's events through the feed instead of the forwarder and brings one link to ready. The
  // snippets this causes are run and forgotten, so each test starts with an empty window and a
  // count of zero.
  void SetUp() override {
    lan.emit = [this](const lan::Event& event) { feed->deliver(event); };
    link();
    connection = platform->connections.back();
    connection->fire(lan::State::ready);
    // The page has run "peers" and "connected".
    while (!pending.empty()) runOne();
    scripts.clear();
  }
  // The page runs the oldest snippet waiting.
  void runOne() {
    // The callback is moved out and its entry erased before the call, so pending is already in
    // order if done() leads to new snippets.
    auto done = std::move(pending.front().second);
    pending.erase(pending.begin());
    done();
  }
  // Counts message snippets handed to the page since scripts was last cleared, whether or not the
  // page has run them.
  std::size_t messagesRun() const {
    std::size_t count = 0;
    // The prefix {"data is six bytes, a multiple of three, so its Base64 has no padding and
    // appears unchanged at the start of the longer encoded text.
    for (const auto& script : scripts) count += script.find(base64Encode("{\"data")) != std::string::npos;
    return count;
  }

  std::shared_ptr<lan::test::FakeConnection> connection;
  std::vector<std::string> scripts;
  // Snippets the page has not run yet, oldest first, each with the callback that tells the feed it
  // is done.
  std::vector<std::pair<std::string, std::function<void()>>> pending;
  std::shared_ptr<LanPageFeed> feed = std::make_shared<LanPageFeed>(
      lan, [this](const std::string& script, std::function<void()> done) {
        scripts.push_back(script);
        pending.emplace_back(script, std::move(done));
      });
};

// All frames arrive in one delivery, but only windowScripts of them become snippets. LAN holds the
// rest and stops reading the connection.
TEST_F(LanPageFeedTest, MessagesWaitWhileTheWindowIsFullAndGoOnAsThePageCatchesUp) {
  std::string frames;
  for (std::size_t i = 0; i < 3 * LanPageFeed::windowScripts; ++i) frames += "[" + std::to_string(i) + "]\n";
  ASSERT_TRUE(connection->deliver(frames));
  EXPECT_EQ(pending.size(), LanPageFeed::windowScripts);
  EXPECT_EQ(messagesRun(), LanPageFeed::windowScripts);
  EXPECT_FALSE(connection->read) << "nothing is read while the page is behind";
  // Nothing is scheduled while the window is full; only a finished snippet makes LAN go on.
  EXPECT_EQ(platform->runDeferred(), 0);
  // Each snippet the page runs lets one more message go, in a later pass.
  runOne();
  platform->runDeferred();
  EXPECT_EQ(pending.size(), LanPageFeed::windowScripts);
  EXPECT_EQ(messagesRun(), LanPageFeed::windowScripts + 1);
  while (!pending.empty()) {
    runOne();
    // Without this pass the freed places would stay empty and the held messages would never reach
    // the page.
    platform->runDeferred();
  }
  EXPECT_EQ(messagesRun(), 3 * LanPageFeed::windowScripts);
  EXPECT_TRUE(connection->read);
}

TEST_F(LanPageFeedTest, LargeSnippetsFillTheWindowByTheirBytes) {
  // Three frames of nearly 1 MiB: the second snippet passes the window's bytes.
  const std::string big = "[\"" + std::string(1000000, 'x') + "\"]\n";
  // Each frame is 1000005 bytes, so the stream is 3000015 bytes, or 46 pieces of at most 65536.
  const std::string stream = big + big + big;
  std::size_t at = 0;
  // The position moves only when deliver() returns true, so the piece at which reading stopped is
  // offered again by the next call.
  auto deliverWhileReading = [&] {
    while (at < stream.size() && connection->deliver(std::string_view(stream).substr(at, 65536))) at += 65536;
  };
  deliverWhileReading();
  EXPECT_EQ(messagesRun(), 2u);
  EXPECT_LT(at, stream.size()) << "reading stopped";
  runOne();  // the first large one
  platform->runDeferred();
  deliverWhileReading();
  EXPECT_EQ(messagesRun(), 3u);
}

TEST_F(LanPageFeedTest, ANewPageLeavesAndForgetsTheOldPagesSnippets) {
  std::string frames;
  // Twice the window, so half the messages are with the page and half are still held in LAN when
  // the new page comes.
  for (std::size_t i = 0; i < 2 * LanPageFeed::windowScripts; ++i) frames += "[0]\n";
  ASSERT_TRUE(connection->deliver(frames));
  EXPECT_FALSE(connection->read);
  const std::size_t before = scripts.size();
  feed->newPage();
  EXPECT_TRUE(connection->cancelled);
  EXPECT_FALSE(platform->browserAlive);
  // The held messages are dropped with the link and do not turn up in a later pass.
  EXPECT_EQ(platform->runDeferred(), 0);
  EXPECT_EQ(scripts.size(), before) << "the page hears nothing of it";
  // The old page's snippets finishing late count for nothing: the next link
  // is not held back by them.
  link();
  auto next = platform->connections.back();
  next->fire(lan::State::ready);
  // The old snippets are still in pending here. If they counted, the window would be full and
  // reading would be off.
  ASSERT_TRUE(next->read);
  while (!pending.empty()) runOne();
  ASSERT_TRUE(next->deliver("[1]\n[2]\n"));
  // Just the two new messages wait: the late callbacks of the old page have neither released old
  // messages nor upset the new count.
  EXPECT_EQ(pending.size(), 2u);
  EXPECT_TRUE(next->read);
}

}  // namespace
}  // namespace tembrix
