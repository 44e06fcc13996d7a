// The LAN state machine and its read loop, driven through in-memory
// stand-ins of the platform.
#include "lan/lan.h"

#include <gtest/gtest.h>

#include "common/language.h"
#include "tests/unit/lan/fake_platform.h"

namespace tembrix {
namespace {

using lan::State;
using lan::test::FakeConnection;
using lan::test::FakePlatform;
using nlohmann::json;

// The event as the page will read it.
json parsed(const lan::Event& event) {
  // The kind of an event is both a field and part of its text. Every event a test reads through
  // here is checked for the two agreeing, and text that isn't JSON throws and so fails the test.
  json value = json::parse(event.text);
  EXPECT_EQ(value["ev"], event.ev);
  return value;
}

// Nothing happens here by itself: a test calls LAN, fires the platform's handlers by hand and
// compares what piled up in events.
class LanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language flag is a global shared by the tests in this program, so it is set before and
    // after each one.
    shellTurkish = false;
    lan.emit = [this](const lan::Event& event) { events.push_back(parsed(event)); };
  }
  void TearDown() override { shellTurkish = false; }

  // A linked guest: browse, see "Peer #1", join it, connection ready.
  std::shared_ptr<FakeConnection> linkAsGuest(const std::string& peer = "Peer #1") {
    // The order matters: join() looks the name up among the reported peers, so the report has to
    // come first, and join() makes the connection that is then last in the platform's list.
    lan.browse();
    platform->browser->report({peer});
    lan.join(peer);
    auto connection = platform->connections.back();
    connection->fire(State::ready);
    // Drops "peers" and "connected", so that a test compares just the events it causes itself.
    events.clear();
    return connection;
  }
  std::shared_ptr<FakeConnection> linkAsHost() {
    // The platform keeps a bare pointer to the newest listener. connect() plays an arriving guest
    // by handing a new connection to the handler LAN gave to start().
    lan.host();
    platform->listener->state(State::ready, {});
    auto connection = platform->listener->connect();
    connection->fire(State::ready);
    // Drops "hosting" and "connected". The link is up and its first read is armed at this point.
    events.clear();
    return connection;
  }

  // Declared before lan because members are initialized in this order and lan is built from it.
  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  LAN lan{platform};
  std::vector<json> events;
};

json error(const std::string& text) { return {{"ev", "error"}, {"text", text}}; }
const json closedEvent = {{"ev", "closed"}};

// The fake process id is 307, and 307 modulo 100 gives the 7 in "Studio #7".
TEST_F(LanTest, HostAdvertisesMyNameAndReportsHostingWhenReady) {
  lan.host();
  ASSERT_TRUE(platform->listenerAlive);
  EXPECT_EQ(platform->listener->name, "Studio #7");
  EXPECT_EQ(platform->listener->type, "_tembrix._tcp");
  // Making the listener isn't enough for "hosting"; the event waits for the ready notice.
  EXPECT_TRUE(events.empty());
  platform->listener->state(State::ready, {});
  platform->listener->state(State::failed, "Local name collision");
  EXPECT_EQ(events, (std::vector<json>{{{"ev", "hosting"}, {"name", "Studio #7"}}, error("Local name collision")}));
  EXPECT_TRUE(platform->listenerAlive) << "a failed listener stays until host() or leave()";
}

// The text is chosen when the failure is reported, not when LAN is built: the same object gives
// English first and Turkish after the flag changes.
TEST_F(LanTest, ListenerThatCannotBeMadeGivesTheFixedTextInTheChosenLanguage) {
  platform->listenerFails = true;
  lan.host();
  shellTurkish = true;
  lan.host();
  EXPECT_EQ(events, (std::vector<json>{error("Couldn\u2019t start the server"), error("Sunucu açılamadı")}));
}

// host() starts afresh: the old listener, a linked guest and a running browser all go, without a
// "closed" for the page.
TEST_F(LanTest, HostTwiceDropsListenerLinkAndBrowserSilently) {
  auto connection = linkAsHost();
  lan.browse();
  ASSERT_TRUE(platform->browserAlive);
  lan.host();
  EXPECT_TRUE(connection->cancelled);
  EXPECT_FALSE(platform->browserAlive);
  EXPECT_EQ(platform->listenersMade, 2);
  // The cancelled link's late notices end nothing and say nothing.
  connection->fire(State::cancelled);
  // The fake keeps its read handler after cancel(), which lets a test play a completion that
  // arrives too late.
  connection->deliver("", false, "Operation was cancelled");
  // The pointer now means the second listener, so the single "hosting" below is its own.
  platform->listener->state(State::ready, {});
  EXPECT_EQ(events, (std::vector<json>{{{"ev", "hosting"}, {"name", "Studio #7"}}}));
}

// A newcomer is started rather than cancelled at once, because the busy notice can go out only
// when its connection is ready.
TEST_F(LanTest, AThirdPeerIsToldTheHostIsBusyAndClosedAndTheHostHearsNothing) {
  auto first = linkAsHost();
  auto third = platform->listener->connect();
  EXPECT_TRUE(third->started);
  // Still open here: cancelling before ready would lose the notice.
  EXPECT_FALSE(third->cancelled);
  third->fire(State::ready);
  EXPECT_EQ(third->sent, (std::vector<std::string>{"{\"t\":\"busy\"}\n"}));
  EXPECT_TRUE(third->cancelled);
  third->fire(State::cancelled);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(first->cancelled);
  // With both connections made, a message from the page must reach the guest and not the peer
  // turned away.
  lan.send(json{{"still", 1}});
  EXPECT_EQ(first->sent.size(), 1u);
  EXPECT_EQ(third->sent.size(), 1u);

  // While the first link is only being set up, a newcomer is turned away too.
  lan.leave();
  lan.host();
  // The first newcomer takes the place of the guest even before its ready notice, so the second is
  // already one too many.
  auto pending = platform->listener->connect();
  auto early = platform->listener->connect();
  EXPECT_TRUE(pending->started);
  early->fire(State::failed, "Connection reset by peer");  // gone before it was told
  EXPECT_TRUE(early->sent.empty());
  EXPECT_TRUE(events.empty());
  // Once the link has ended the listener takes the next guest.
  pending->fire(State::ready);
  // An empty read with the end flag is how the guest hangs up.
  pending->deliver("", true);
  auto next = platform->listener->connect();
  EXPECT_TRUE(next->started);
  EXPECT_FALSE(next->cancelled);
  next->fire(State::ready);
  EXPECT_TRUE(next->sent.empty());
}

// Peers being told they are turned away are held in a bounded number. Those beyond it are
// cancelled without being started and get no notice.
TEST_F(LanTest, AFloodOfNewcomersIsCutOffBeyondTheFewBeingTold) {
  linkAsHost();
  std::vector<std::shared_ptr<FakeConnection>> newcomers;
  // Two more than the bound, so the loop below checks both sides of it: the last two are cut off,
  // the others are started.
  for (std::size_t i = 0; i < LAN::turnedAwayMax + 2; ++i) newcomers.push_back(platform->listener->connect());
  for (std::size_t i = 0; i < newcomers.size(); ++i) {
    EXPECT_EQ(newcomers[i]->started, i < LAN::turnedAwayMax) << i;
    EXPECT_EQ(newcomers[i]->cancelled, i >= LAN::turnedAwayMax) << i;
  }
  // One told and gone makes room for the next.
  newcomers[0]->fire(State::ready);
  newcomers[0]->fire(State::cancelled);
  EXPECT_TRUE(platform->listener->connect()->started);
  // Leaving drops those still being told, silently.
  lan.leave();
  // This one was started but not yet ready, so it still counted as being told when leave() came.
  EXPECT_TRUE(newcomers[1]->cancelled);
  newcomers[1]->fire(State::ready);
  EXPECT_TRUE(newcomers[1]->sent.empty());
  EXPECT_TRUE(events.empty());
}

TEST_F(LanTest, TheHostIsListedOnlyWhileNoGuestIsLinked) {
  lan.host();
  // The bare pointer stays good for the whole test, since host() isn't called again and leave()
  // isn't called at all.
  auto* listener = platform->listener;
  listener->state(State::ready, {});
  EXPECT_TRUE(listener->advertised.empty());
  // Withdrawn as soon as a guest comes in, before its link is ready.
  auto guest = listener->connect();
  // The vector is the history of setAdvertised calls: one false means withdrawn once and not yet
  // listed again.
  EXPECT_EQ(listener->advertised, (std::vector<bool>{false}));
  // A newcomer turned away changes nothing.
  listener->connect()->fire(State::ready);
  EXPECT_EQ(listener->advertised, (std::vector<bool>{false}));
  guest->fire(State::ready);
  guest->deliver("", true);
  EXPECT_EQ(listener->advertised, (std::vector<bool>{false, true}));
  // Its return is not a new "hosting" for the page.
  listener->state(State::ready, {});
  // Three events for two ready notices: the second one follows the renewed listing and is
  // swallowed.
  EXPECT_EQ(events, (std::vector<json>{{{"ev", "hosting"}, {"name", "Studio #7"}},
                                       {{"ev", "connected"}, {"role", "host"}},
                                       closedEvent}));
  // A guest whose link fails before it is ready frees the host too.
  auto failing = listener->connect();
  failing->fire(State::failed, "Connection reset by peer");
  // One withdrawal and one return for each of the two guests, the failed one included.
  EXPECT_EQ(listener->advertised, (std::vector<bool>{false, true, false, true}));
  // A later return of the daemon is told again.
  listener->state(State::ready, {});
  // The first of the two ready notices belongs to the listing restored after the failed guest, the
  // second has no such cause and is news for the page.
  listener->state(State::ready, {});
  EXPECT_EQ(events.back(), (json{{"ev", "hosting"}, {"name", "Studio #7"}}));
  // Linked as a guest elsewhere while hosting: the listing stays as it is.
  events.clear();
  lan.browse();
  platform->browser->report({"Peer #1"});
  lan.join("Peer #1");
  platform->connections.back()->fire(State::ready);
  platform->connections.back()->deliver("", true);
  // Still the four calls from the two earlier guests: ending a link made with join() must not
  // touch the listing.
  EXPECT_EQ(listener->advertised.size(), 4u);
  listener->state(State::ready, {});
  // No return of the listing was pending this time, so a single ready notice is enough to be told.
  EXPECT_EQ(events.back(), (json{{"ev", "hosting"}, {"name", "Studio #7"}}));
}

// Each report replaces the list as a whole. "Studio #7" is the name of this host itself and is
// left out, and an empty report still gives an event, with an empty list.
TEST_F(LanTest, PeersLeaveOutMyNameAndComeAtEveryChange) {
  lan.browse();
  platform->browser->report({"Peer #1", "Studio #7", "Other #2"});
  platform->browser->report({});
  platform->browser->state(State::failed, "Daemon connection failed");
  EXPECT_EQ(events, (std::vector<json>{{{"ev", "peers"}, {"list", {"Peer #1", "Other #2"}}},
                                      {{"ev", "peers"}, {"list", json::array()}},
                                      error("Daemon connection failed")}));
}

// A second browse() must not empty the known peers, or a join() right after it would fail until
// the new browser had something to say.
TEST_F(LanTest, BrowseTwiceKeepsTheOldResultsUntilTheNewBrowserReports) {
  lan.browse();
  platform->browser->report({"Old #1"});
  lan.browse();
  lan.join("Old #1");
  ASSERT_EQ(platform->connections.size(), 1u);
  EXPECT_EQ(platform->connections[0]->target.name, "Old #1");
  // The target is the whole service as the browser reported it, not just the name the page passed
  // in.
  EXPECT_EQ(platform->connections[0]->target.domain, "local");
  platform->browser->report({"New #2"});
  // The new report replaced the old list, so a name that worked a moment ago is now unknown.
  lan.join("Old #1");
  EXPECT_EQ(events.back(), error("Peer not found"));
}

TEST_F(LanTest, JoinOfAnUnknownNameOrBeforeAnyListFindsNoPeer) {
  lan.join("Peer #1");
  lan.browse();
  platform->browser->report({"Peer #1"});
  lan.join("Peer #9");
  lan.join("");
  shellTurkish = true;
  lan.join("Peer #9");
  EXPECT_TRUE(platform->connections.empty());
  // One error from the join before any list, one "peers", then three errors for the unknown, the
  // empty and again the unknown name; the last is in Turkish.
  EXPECT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], error("Peer not found"));
  EXPECT_EQ(events[4], error("Eş bulunamadı"));
}

// leave() destroys the browser but keeps the peers it found.
TEST_F(LanTest, JoinAfterLeaveUsesTheListFromBefore) {
  lan.browse();
  platform->browser->report({"Peer #1"});
  lan.leave();
  EXPECT_FALSE(platform->browserAlive);
  lan.join("Peer #1");
  ASSERT_EQ(platform->connections.size(), 1u);
  platform->connections[0]->fire(State::ready);
  EXPECT_EQ(events.back(), (json{{"ev", "connected"}, {"role", "guest"}}));
}

TEST_F(LanTest, ConnectedThenReadingStartsWithReadsOfAtMost64KiB) {
  lan.host();
  auto connection = platform->listener->connect();
  EXPECT_FALSE(connection->read) << "no read before the connection is ready";
  // A state other than ready, failed or cancelled must neither report a link nor arm a read.
  connection->fire(State::other);
  connection->fire(State::ready);
  EXPECT_EQ(events.back(), (json{{"ev", "connected"}, {"role", "host"}}));
  EXPECT_EQ(connection->readMaximum, 65536u);
}

// By the time "closed" reaches the page the link must already be gone inside LAN, because the page
// may call back into it from that very event.
TEST_F(LanTest, FailureGivesErrorThenClosedAndThePageFindsNoLink) {
  auto connection = linkAsGuest();
  std::size_t sentAfterClosed = 0;
  lan.emit = [&](const lan::Event& e) {
    const json event = parsed(e);
    events.push_back(event);
    if (event["ev"] == "closed") {
      lan.send(json::object());  // the page answering "closed"
      // Counted inside the handler, at the moment of the call: a send that still found the link
      // would make this 1.
      sentAfterClosed = connection->sent.size();
    }
  };
  connection->fire(State::failed, "Connection refused");
  EXPECT_EQ(events, (std::vector<json>{error("Connection refused"), closedEvent}));
  EXPECT_EQ(sentAfterClosed, 0u);
  // The cancelled notice that follows a failure must not report the end a second time.
  connection->fire(State::cancelled);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(LanTest, LeaveIsSilentAndTheLeftConnectionsNoticesAreIgnored) {
  auto connection = linkAsGuest();
  lan.leave();
  EXPECT_TRUE(connection->cancelled);
  // The read was pending when leave() came. Its completion with an error would end a live link
  // with "closed", but here it belongs to a link already given up.
  connection->deliver("", false, "Operation was cancelled");
  connection->fire(State::cancelled);
  EXPECT_TRUE(events.empty());
}

// Handlers of an old connection can run after a new one has taken its place, so each notice must
// be matched to the connection it came from.
TEST_F(LanTest, ReplacedConnectionsLateNoticesNeverEndTheNewLink) {
  auto old = linkAsGuest();
  platform->browser->report({"Peer #1", "Peer #2"});
  lan.join("Peer #2");
  auto replacement = platform->connections.back();
  EXPECT_TRUE(old->cancelled);
  old->fire(State::cancelled);
  // Carries a complete frame as well as an error: neither the message nor the end may be taken for
  // the new link's.
  old->deliver("[1]\n", false, "Operation was cancelled");
  old->fire(State::failed, "late failure");
  replacement->fire(State::ready);
  ASSERT_TRUE(replacement->deliver("[2]\n"));
  EXPECT_EQ(events, (std::vector<json>{{{"ev", "peers"}, {"list", {"Peer #1", "Peer #2"}}},
                                      {{"ev", "connected"}, {"role", "guest"}},
                                      {{"ev", "msg"}, {"data", {2}}}}));
  EXPECT_TRUE(replacement->read) << "the new link goes on reading";
}

// Reading and sending must not depend on anyone listening: the second read succeeds because the
// link armed it even with no emit set.
TEST_F(LanTest, WithoutEmitOperationsWorkAndEventsAreLost) {
  lan.emit = nullptr;
  auto connection = linkAsGuest();
  lan.send(json{{"a", 1}});
  EXPECT_EQ(connection->sent, std::vector<std::string>{"{\"a\":1}\n"});
  EXPECT_TRUE(connection->deliver("[1]\n"));
  EXPECT_TRUE(events.empty());
}

TEST_F(LanTest, SendHandsFramesOverInCallOrderEvenBeforeReady) {
  lan.send(json::array());  // no link: nothing
  lan.browse();
  platform->browser->report({"Peer #1"});
  lan.join("Peer #1");
  auto connection = platform->connections.back();
  lan.send(json{{"n", 1}});
  // A bare number or string isn't sent; the frames that do go out hold an object or an array.
  lan.send(42);
  lan.send("text");
  lan.send(json{{"text", "line one\nline two"}, {"tr", "çağ"}});
  // JSON has no NaN, and the next value isn't valid UTF-8. Both are dropped whole instead of being
  // sent altered.
  lan.send(json{{"bad", std::numeric_limits<double>::quiet_NaN()}});
  lan.send(json{{"bad", std::string("\xff")}});
  json deep = json::array();
  // Wraps the empty array 600 times, giving 601 levels, which is deeper than send() accepts.
  for (int i = 0; i < 600; ++i) deep = json::array({deep});
  lan.send(deep);
  lan.send(json::array({2}));
  // Three of the values survive, in call order. The line feed inside the string goes out as an
  // escape, so the one raw line feed in each frame is its end.
  EXPECT_EQ(connection->sent, (std::vector<std::string>{"{\"n\":1}\n",
                                                       "{\"text\":\"line one\\nline two\",\"tr\":\"çağ\"}\n",
                                                       "[2]\n"}));
  EXPECT_EQ(events.size(), 1u) << "only the \"peers\"; sending reports nothing";
}

// The read loop: each case is a list of reads (the last may end the stream
// or fail) and the events they give.
struct ReadCase {
  // Becomes part of the test's name, so it may hold letters and digits but no spaces.
  const char* name;
  std::vector<std::string> reads;
  // Applies to the last read alone; those before it arrive plainly.
  enum { open, ended, failed } end;
  std::vector<json> expected;
};

const std::string big(60000, 'x');

class ReadLoopTest : public LanTest, public ::testing::WithParamInterface<ReadCase> {};

// deliver() returns false when no read was armed, so the assertion in the loop also proves that
// LAN asked for more after every read.
TEST_P(ReadLoopTest, DeliversCompleteFramesInStreamOrder) {
  const ReadCase& c = GetParam();
  auto connection = linkAsHost();
  for (std::size_t i = 0; i < c.reads.size(); ++i) {
    const bool last = i + 1 == c.reads.size();
    ASSERT_TRUE(connection->deliver(c.reads[i], last && c.end == ReadCase::ended,
                                    last && c.end == ReadCase::failed ? std::optional<std::string>("Connection reset")
                                                                      : std::nullopt))
        << "read " << i << " was not armed";
  }
  EXPECT_EQ(events, c.expected);
  // A link still open has armed its next read; one that ended or failed must not ask again.
  EXPECT_EQ(connection->read != nullptr, c.end == ReadCase::open);
}

// A braced list of pairs that begin with a string becomes an object, here {"a":1}, while the plain
// list in msg2 becomes the array [1,2].
const json msg1 = {{"ev", "msg"}, {"data", {{"a", 1}}}};
const json msg2 = {{"ev", "msg"}, {"data", {1, 2}}};

// A bad frame costs no more than itself: in the invalid case three frames are dropped and the
// fourth still arrives. A frame cut short by the end is lost, as with "[1,2" at the end of the
// stream. The letter ş is the bytes c5 9f, split over two reads, so the text can't be checked
// until the frame is whole.
INSTANTIATE_TEST_SUITE_P(
    Framing, ReadLoopTest,
    ::testing::Values(
        ReadCase{"TwoFramesInOneRead", {"{\"a\":1}\n[1,2]\n"}, ReadCase::open, {msg1, msg2}},
        ReadCase{"FrameSplitOverReads", {"{\"a\"", ":", "1}", "\n"}, ReadCase::open, {msg1}},
        ReadCase{"SplitAfterCompleteFrame", {"[1,2]\n{\"a\"", ":1}\n"}, ReadCase::open, {msg2, msg1}},
        ReadCase{"EmptyFrameAndBlankFrameDropped", {"\n\n  \n[1,2]\n"}, ReadCase::open, {msg2}},
        ReadCase{"BareScalarsDropped", {"42\n\"text\"\ntrue\nnull\n[1,2]\n"}, ReadCase::open, {msg2}},
        ReadCase{"InvalidJsonAndUtf8Dropped", {"{\"a\":\n[1,2\n[\"\xff\"]\n{\"a\":1}\n"}, ReadCase::open, {msg1}},
        ReadCase{"EscapedLineFeedsInsideStrings",
                 {"[\"one\\ntwo\"]\n"},
                 ReadCase::open,
                 {{{"ev", "msg"}, {"data", {"one\ntwo"}}}}},
        ReadCase{"NonAsciiText",
                 {"{\"ad\":\"Şükrü çağ 🎮\"}\n"},
                 ReadCase::open,
                 {{{"ev", "msg"}, {"data", {{"ad", "Şükrü çağ 🎮"}}}}}},
        ReadCase{"NonAsciiSplitInsideACharacter",
                 {"[\"\xc5", "\x9f\"]\n"},
                 ReadCase::open,
                 {{{"ev", "msg"}, {"data", {"ş"}}}}},
        ReadCase{"CarriageReturnBeforeLineFeedAccepted", {"[1,2]\r\n"}, ReadCase::open, {msg2}},
        ReadCase{"EndOfStreamMidFrame", {"{\"a\":1}\n[1,", "2"}, ReadCase::ended, {msg1, closedEvent}},
        ReadCase{"FramesWithTheEndOfStreamComeFirst", {"{\"a\":1}\n[1,2]\n"}, ReadCase::ended,
                 {msg1, msg2, closedEvent}},
        ReadCase{"ReadErrorAfterFrames", {"{\"a\":1}\n[1,2"}, ReadCase::failed, {msg1, closedEvent}},
        ReadCase{"EmptyEndOfStream", {""}, ReadCase::ended, {closedEvent}}),
    [](const auto& info) { return std::string(info.param.name); });

// Frame size bound: the body (the bytes before the line feed) may be at
// most maxFrameBytes long. Each case is the stream a peer sends, in reads of
// 64 KiB, after a small frame that arrives first.
struct SizeCase {
  // Part of the test's name, as in ReadCase.
  const char* name;
  std::string stream;
  // When false, the body must arrive complete and the link stay open.
  bool cut;  // "error" with the fixed text, then "closed"
};

// The brackets and quotes take 4 bytes, so a body of 10 holds six x. bodyBytes must be at least 4,
// or the unsigned subtraction wraps round.
std::string stringFrame(std::size_t bodyBytes, bool lineFeed = true) {
  return "[\"" + std::string(bodyBytes - 4, 'x') + "\"]" + (lineFeed ? "\n" : "");
}

class FrameSizeTest : public LanTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FrameSizeTest, ABodyOverTheBoundEndsTheLink) {
  const SizeCase& c = GetParam();
  auto connection = linkAsHost();
  // The small frame in front shows that frames before an oversized one are still delivered.
  const std::string stream = "[1,2]\n" + c.stream;
  // Counts the bytes handed over in steps of a whole read, and the loop stops as soon as LAN no
  // longer arms one. The count can run past the true position, which is why the check further down
  // allows two reads of slack.
  std::size_t at = 0;
  while (at < stream.size() && connection->deliver(std::string_view(stream).substr(at, 65536))) at += 65536;
  ASSERT_EQ(events.at(0), msg2);
  if (c.cut) {
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], error("The peer sent a message that is too large; the link was closed"));
    EXPECT_EQ(events[2], closedEvent);
    EXPECT_TRUE(connection->cancelled);
    EXPECT_FALSE(connection->read);
    // Cut as soon as the bound is passed, without waiting for the rest.
    EXPECT_LE(at, lan::maxFrameBytes + 2 * 65536);
    // The link is gone for sending too, not just for reading.
    lan.send(json::array());
    EXPECT_TRUE(connection->sent.empty());
  } else {
    ASSERT_EQ(events.size(), 2u);
    // The 4 bytes taken off are the brackets and quotes, so this is the number of x that
    // stringFrame put in.
    EXPECT_EQ(events[1]["data"][0].get<std::string>().size(), lan::maxFrameBytes - 4);
    EXPECT_TRUE(connection->read);
  }
}

// The cut can't wait for a line feed, since the endless frame has none. A carriage return is
// accepted before the line feed but counts: a body of exactly the bound plus "\r" is one byte
// over.
INSTANTIATE_TEST_SUITE_P(
    Bound, FrameSizeTest,
    ::testing::Values(SizeCase{"BodyOfExactly1MiBArrives", stringFrame(lan::maxFrameBytes), false},
                      SizeCase{"OneByteMoreIsCut", stringFrame(lan::maxFrameBytes + 1), true},
                      SizeCase{"CarriageReturnCountsAsBody",
                               stringFrame(lan::maxFrameBytes, false) + "\r\n", true},
                      SizeCase{"A2MiBFrameIsCut", stringFrame(2 * lan::maxFrameBytes), true},
                      SizeCase{"AnEndlessFrameIsCutOnceItPassesTheBound",
                               stringFrame(16 * lan::maxFrameBytes, false), true}),
    [](const auto& info) { return std::string(info.param.name); });

// What the page reads is the value written compactly, non-ASCII text as its
// UTF-8 bytes, whatever spacing and escapes the peer used.
struct TextCase {
  const char* name;
  std::string body;
  std::optional<std::string> data;  // the "data" text handed to the page; nullopt: dropped
};

// Compares the raw text instead of going through parsed(), which would hide differences in
// spacing, escapes and number format.
class ForwardedTextTest : public LanTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ForwardedTextTest, ThePageGetsTheCompactText) {
  const TextCase& c = GetParam();
  auto connection = linkAsHost();
  std::vector<std::string> texts;
  lan.emit = [&](const lan::Event& event) { texts.push_back(event.text); };
  // The second frame follows each body, so a dropped one is seen to leave the link working.
  ASSERT_TRUE(connection->deliver(c.body + "\n[0]\n"));
  std::vector<std::string> expected;
  // Character for character, including the order of the keys, "data" before "ev".
  if (c.data) expected.push_back("{\"data\":" + *c.data + ",\"ev\":\"msg\"}");
  expected.push_back("{\"data\":[0],\"ev\":\"msg\"}");
  EXPECT_EQ(texts, expected);
}

// nested(3) gives [[[]]], three levels.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

INSTANTIATE_TEST_SUITE_P(
    Forwarding, ForwardedTextTest,
    ::testing::Values(
        TextCase{"BlanksGo", " { \"a\" : [ 1 , true , null ] }\r", "{\"a\":[1,true,null]}"},
        TextCase{"EscapedNonAsciiBecomesUtf8", "[\"\\u00e7\\u015f \\ud83c\\udfae\"]", "[\"çş 🎮\"]"},
        TextCase{"OnlyQuotesBackslashesAndControlsStayEscaped", "[\"\\\"\\\\\\/\\u0001\\n\\u007f\"]",
                 "[\"\\\"\\\\/\\u0001\\n\x7f\"]"},
        TextCase{"NumbersAsTheWriterWritesThem", "[1E2,-0,1.0,0.1,18446744073709551615,-9223372036854775808]",
                 "[100.0,0,1.0,0.1,18446744073709551615,-9223372036854775808]"},
        TextCase{"IntegersBeyond64BitsBecomeDoubles", "{\"n\":123456789012345678901234567890,\"s\":\"12345678901234567890123\"}",
                 "{\"n\":1.2345678901234568e+29,\"s\":\"12345678901234567890123\"}"},
        TextCase{"NumbersOutOfRangeAreDropped", "[1e400]", std::nullopt},
        TextCase{"LoneSurrogatesAreDropped", "[\"\\ud800\"]", std::nullopt},
        TextCase{"TrailingTextIsDropped", "[1] [2]", std::nullopt},
        TextCase{"NestedAsDeepAsAllowed", nested(lan::maxJsonDepth), nested(lan::maxJsonDepth)},
        TextCase{"NestedDeeperIsDropped", nested(lan::maxJsonDepth + 1), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Spreading the work: the fake clock moves 1 ms per event handed out, and
// one pass may spend passBudgetMicros.
class PacingTest : public LanTest {
 protected:
  void SetUp() override {
    // Has to run first, since it sets lan.emit itself and would undo the one below.
    LanTest::SetUp();
    lan.emit = [this](const lan::Event& event) {
      events.push_back(parsed(event));
      // In microseconds: each event handed out costs one millisecond of the pass.
      platform->clock += 1000;
    };
  }
  // frames(2) gives "[0]\n[1]\n"; the numbers let a test check the order of arrival.
  static std::string frames(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "[" + std::to_string(i) + "]\n";
    return out;
  }
  // How many events fit in one pass at a millisecond each; a budget of 4000 would give 4.
  const std::size_t perPass = LAN::passBudgetMicros / 1000;
};

// The end of the stream arrives together with the ten frames but must wait behind them, so
// "closed" comes as the eleventh event.
TEST_F(PacingTest, ABacklogGoesOutInSlicesAndNothingIsReadMeanwhile) {
  auto connection = linkAsHost();
  ASSERT_TRUE(connection->deliver("[0]\n"));
  EXPECT_EQ(events.size(), 1u) << "a frame at a steady pace goes out in the pass it arrives in";
  EXPECT_TRUE(connection->read);
  EXPECT_TRUE(platform->deferred.empty());

  events.clear();
  ASSERT_TRUE(connection->deliver(frames(10), /*ended=*/true));
  // The read itself is the first pass, so its events are counted before any deferred work runs.
  std::vector<std::size_t> slices = {events.size()};
  while (!connection->read && platform->runDeferred() > 0) slices.push_back(events.size());
  // With four events a pass, the running totals are 4, 8 and 11: two frames and "closed" are left
  // for the third.
  EXPECT_EQ(slices, (std::vector<std::size_t>{perPass, 2 * perPass, 11}));
  EXPECT_FALSE(connection->read) << "no read while frames wait, none after the end";
  for (int i = 0; i < 10; ++i) EXPECT_EQ(events[i], (json{{"ev", "msg"}, {"data", {i}}}));
  EXPECT_EQ(events.back(), closedEvent) << "after every frame that came before the end";
}

TEST_F(PacingTest, AFrameThatTakesAWholePassGoesOnInTheNextOneInOrder) {
  auto connection = linkAsHost();
  // Every step of the work (checking a frame, writing it, handing it on)
  // uses up a pass.
  platform->step = LAN::passBudgetMicros;
  ASSERT_TRUE(connection->deliver(frames(2), /*ended=*/true));
  std::vector<std::size_t> passes = {events.size()};
  while (platform->runDeferred() > 0) passes.push_back(events.size());
  // Totals after each pass. The first message appears in the third pass and the second in the
  // sixth, three steps apiece, and "closed" takes the seventh.
  EXPECT_EQ(passes, (std::vector<std::size_t>{0, 0, 1, 1, 1, 2, 3}));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], (json{{"ev", "msg"}, {"data", {0}}}));
  EXPECT_EQ(events[1], (json{{"ev", "msg"}, {"data", {1}}}));
  EXPECT_EQ(events[2], closedEvent);
}

// Relies on six messages being too many for one pass and few enough for two.
TEST_F(PacingTest, ReadingGoesOnOnceTheBacklogIsOut) {
  auto connection = linkAsHost();
  ASSERT_TRUE(connection->deliver(frames(6)));
  EXPECT_FALSE(connection->read);
  platform->runDeferred();
  EXPECT_EQ(events.size(), 6u);
  EXPECT_TRUE(connection->read);
  ASSERT_TRUE(connection->deliver("[6]\n"));
  EXPECT_EQ(events.size(), 7u);
}

TEST_F(PacingTest, LeaveDropsTheBacklogSilently) {
  auto connection = linkAsHost();
  ASSERT_TRUE(connection->deliver(frames(10), /*ended=*/true));
  lan.leave();
  events.clear();
  // Zero because leave() let go of the handle, which marks the deferred work as cancelled; the ten
  // frames and the waiting "closed" go with it.
  EXPECT_EQ(platform->runDeferred(), 0);
  EXPECT_TRUE(events.empty());
}

TEST_F(PacingTest, HeldMessagesWaitWithTheReadingAndOtherEventsStillGo) {
  auto connection = linkAsHost();
  // The page falls behind after the second message.
  lan.emit = [this](const lan::Event& event) {
    events.push_back(parsed(event));
    // Called from inside the event, so the hold has to take effect before the third frame,
    // although it came in the same read.
    if (events.size() == 2) lan.holdMessages(true);
  };
  ASSERT_TRUE(connection->deliver(frames(3)));
  EXPECT_EQ(events.size(), 2u);
  EXPECT_FALSE(connection->read);
  // Nothing is queued during a hold: the release must schedule the rest.
  EXPECT_EQ(platform->runDeferred(), 0);
  // An error isn't a message from the peer, so it passes the hold.
  lan.join("nobody");
  EXPECT_EQ(events.back(), error("Peer not found"));
  lan.holdMessages(false);
  EXPECT_TRUE(events.back() == error("Peer not found")) << "released, the frames go on in a later pass";
  platform->runDeferred();
  EXPECT_EQ(events.back(), (json{{"ev", "msg"}, {"data", {2}}}));
  EXPECT_TRUE(connection->read);
}

// Reading needs both a ready connection and no hold. The test reaches that state in either order,
// and neither condition alone may arm a read.
TEST_F(PacingTest, AReleaseBeforeTheLinkIsReadyDoesNotReadEarly) {
  lan.host();
  auto connection = platform->listener->connect();
  lan.holdMessages(true);
  lan.holdMessages(false);
  platform->runDeferred();
  EXPECT_FALSE(connection->read);
  lan.holdMessages(true);
  connection->fire(State::ready);
  EXPECT_FALSE(connection->read) << "held: nothing is read";
  lan.holdMessages(false);
  // The release defers the work, so the read is armed in the next pass.
  platform->runDeferred();
  EXPECT_TRUE(connection->read);
}

TEST_F(LanTest, AFrameLargerThanOneReadButEndedInTimeArrives) {
  auto connection = linkAsHost();
  // Three full reads of x-like filler plus 5 bytes for brackets, quotes and line feed, so the loop
  // makes four reads, the last one 5 bytes long.
  std::string value = "[\"" + std::string(3 * 65536, 'y') + "\"]\n";
  for (std::size_t at = 0; at < value.size(); at += 65536) {
    ASSERT_TRUE(connection->deliver(std::string_view(value).substr(at, 65536)));
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["data"][0].get<std::string>().size(), 3u * 65536);
}

// The second frame and the end of the stream are already in hand when the page leaves. Both must
// be dropped, without a "closed".
TEST_F(LanTest, APageThatLeavesInAnswerToAMessageGetsNoMore) {
  auto connection = linkAsHost();
  lan.emit = [&](const lan::Event& e) {
    const json event = parsed(e);
    events.push_back(event);
    lan.leave();
  };
  connection->deliver("{\"a\":1}\n[1,2]\n", true);
  EXPECT_EQ(events, std::vector<json>{msg1});
}

TEST_F(LanTest, APageThatJoinsElsewhereInAnswerToAMessageStartsTheNewLinkCleanly) {
  auto old = linkAsGuest();
  platform->browser->report({"Peer #1", "Peer #2"});
  lan.emit = [&](const lan::Event& e) {
    const json event = parsed(e);
    events.push_back(event);
    if (event["ev"] == "msg") {
      lan.leave();
      // Works right after leave() because the list of peers outlives it.
      lan.join("Peer #2");
    }
  };
  old->deliver("[1]\n[2]\n");
  // Fetched now, since the message "[3]" further down makes the handler leave and join once more,
  // which adds another connection.
  auto replacement = platform->connections.back();
  EXPECT_EQ(replacement->target.name, "Peer #2");
  EXPECT_FALSE(replacement->read) << "no read before the new connection is ready";
  // deliver() used up the old read, and LAN must not arm another on a connection the page has
  // left.
  EXPECT_FALSE(old->read);
  replacement->fire(State::ready);
  ASSERT_TRUE(replacement->deliver("[3]\n"));
  EXPECT_EQ(events.back(), (json{{"ev", "msg"}, {"data", {3}}}));
}

TEST(DisplayName, ComputerNameThenNumberModulo100) {
  EXPECT_EQ(lan::displayName("Studio", 307), "Studio #7");
  EXPECT_EQ(lan::displayName("Studio", 4200), "Studio #0");
  // A missing name and an empty one both fall back to "Mac".
  EXPECT_EQ(lan::displayName(std::nullopt, 1234), "Mac #34");
  EXPECT_EQ(lan::displayName("", 99), "Mac #99");
  // Shortened to the 63 bytes of a service name, never inside a character.
  const std::string name = lan::displayName(std::string(59, 'a') + "ğğ", 12);
  // " #12" takes 4 of the 63 bytes and leaves 59 for the name, which the letters a fill exactly; a
  // ğ would need two more.
  EXPECT_EQ(name, std::string(59, 'a') + " #12");
  EXPECT_LE(lan::displayName(std::string(100, 'a'), 12).size(), 63u);
}

TEST(LanLifetime, HandlersThatRunAfterLanIsGoneDoNothing) {
  auto platform = std::make_shared<FakePlatform>();
  // Declared before lan because the handler below refers to it.
  std::vector<json> events;
  auto lan = std::make_unique<LAN>(platform);
  lan->emit = [&](const lan::Event& e) { events.push_back(parsed(e)); };
  lan->browse();
  lan->join("x");
  // A copy is needed: host() destroys the browser, and the reset further down destroys the
  // listener, so the handlers could no longer be fetched from them.
  auto results = platform->browser->results;
  lan->host();
  auto listenerState = platform->listener->state;
  lan.reset();
  // LAN is gone by now, so the handlers must notice this without touching it; a "peers" or
  // "hosting" here would raise the count below.
  results({{"Peer #1", "_tembrix._tcp", "local"}});
  listenerState(State::ready, {});
  EXPECT_EQ(events.size(), 1u);  // only the "Peer not found" from before
}

}  // namespace
}  // namespace tembrix
