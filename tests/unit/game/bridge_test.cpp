/*
 * Sends named messages with optional text bodies through dispatchBridgeMessage and compares the
 * effects with an expected list. The effects arrive at a BridgeEdges implementation that turns
 * each call into one line of text, so a single comparison covers which method ran, its argument,
 * the order and the absence of anything else. An empty expected list means that the message is
 * dropped. The tables are grouped by what a name needs of its body, and the cleaning of player
 * names is also tested directly at its length limit.
 */
#include <gtest/gtest.h>

#include "game/bridge.h"

namespace tembrix {
namespace {

using nlohmann::json;

// Records every effect a message has, in order, as text.
class RecordingEdges : public BridgeEdges {
 public:
  std::vector<std::string> calls;
  void storeRecord(const std::string& record) override { calls.push_back("store:" + record); }
  void applyTheme(const std::optional<std::string>& theme) override {
    // A call without a theme leaves a line of its own, which keeps it apart from no call and from
    // an empty theme, which would read "theme:".
    calls.push_back("theme:" + theme.value_or("<none>"));
  }
  void close() override { calls.push_back("close"); }
  void detach() override { calls.push_back("detach"); }
  void attach() override { calls.push_back("attach"); }
  void openUri(const std::string& uri) override { calls.push_back("open:" + uri); }
  // nlohmann::json keeps object keys sorted, so the dump can differ in order from the posted text:
  // "how" before "data" comes out as "data" before "how".
  void card(const json& object) override { calls.push_back("card:" + object.dump()); }
  void lan(const json& object) override { calls.push_back("lan:" + object.dump()); }
  void guestArrived(const GuestNotice& notice) override {
    calls.push_back("notify:" + notice.player + "|" + notice.game);
  }
};

// Every body the page can post, as the bridge sees it: a string keeps its
// text, any other value (object, null, missing, number...) is no string.
const BridgeBody kNoString = std::nullopt;

struct DispatchCase {
  const char* name;
  // nullopt and the empty string are different bodies: "store" with "" stores an empty record,
  // while "store" with nullopt does nothing.
  BridgeBody body;
  std::vector<std::string> expected;
};

void PrintTo(const DispatchCase& c, std::ostream* os) {
  *os << c.name << "(" << c.body.value_or("<no string>") << ")";
}

// One fixture serves several tables; the first argument of each instantiation keeps their test
// names apart.
class Dispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, DoesWhatTheMessageAsks) {
  // A new recorder for each case, so no calls carry over from the one before.
  RecordingEdges edges;
  dispatchBridgeMessage(GetParam().name, GetParam().body, edges);
  EXPECT_EQ(edges.calls, GetParam().expected)
      << GetParam().name << " with " << GetParam().body.value_or("<no string>");
}

// A string body is stored whatever it holds, empty or not JSON, because the text is not parsed on
// the way. Only a body that is no string is dropped.
INSTANTIATE_TEST_SUITE_P(
    Store, Dispatch,
    testing::Values(DispatchCase{"store", R"({"snake":3,"prefs":{"theme":"dark"}})",
                                 {R"(store:{"snake":3,"prefs":{"theme":"dark"}})"}},
                    DispatchCase{"store", "not json, stored all the same", {"store:not json, stored all the same"}},
                    DispatchCase{"store", "", {"store:"}},
                    DispatchCase{"store", kNoString, {}}));

// Unlike "store", a body that is no string still has an effect here: applyTheme is called with
// nullopt. The name is not checked or lowered in case, so "Dark" goes through as it is.
INSTANTIATE_TEST_SUITE_P(
    Theme, Dispatch,
    testing::Values(DispatchCase{"theme", "dark", {"theme:dark"}},
                    DispatchCase{"theme", "light", {"theme:light"}},
                    DispatchCase{"theme", "Dark", {"theme:Dark"}},
                    DispatchCase{"theme", kNoString, {"theme:<none>"}}));

// These three names need no body and ignore one that comes along, so the recorded line is the same
// with and without it.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, Dispatch,
    testing::Values(DispatchCase{"close", kNoString, {"close"}}, DispatchCase{"close", "x", {"close"}},
                    DispatchCase{"detach", kNoString, {"detach"}}, DispatchCase{"detach", "{}", {"detach"}},
                    DispatchCase{"attach", kNoString, {"attach"}}, DispatchCase{"attach", "", {"attach"}},
                    // Names are matched exactly.
                    DispatchCase{"Close", kNoString, {}}, DispatchCase{"unknown", "x", {}},
                    DispatchCase{"", "x", {}}));

INSTANTIATE_TEST_SUITE_P(
    Open, Dispatch,
    testing::Values(DispatchCase{"open", "https://tembrix.app/about", {"open:https://tembrix.app/about"}},
                    DispatchCase{"open", "http://example.org/a?b=c#d", {"open:http://example.org/a?b=c#d"}},
                    DispatchCase{"open", "mailto:someone@example.org", {}},
                    DispatchCase{"open", "file:///etc/passwd", {}},
                    DispatchCase{"open", "javascript:alert(1)", {}},
                    DispatchCase{"open", "HTTPS://tembrix.app/", {}},
                    DispatchCase{"open", "just some words", {}},
                    DispatchCase{"open", "https://exa mple.org/", {}},
                    DispatchCase{"open", "", {}},
                    DispatchCase{"open", kNoString, {}}));

// The body must be text that parses to a JSON object. What the object holds is not judged at this
// point: "{}" is delivered to lan just like a full command.
INSTANTIATE_TEST_SUITE_P(
    JsonBodies, Dispatch,
    testing::Values(DispatchCase{"card", R"({"how":"copy","data":"x"})", {R"(card:{"data":"x","how":"copy"})"}},
                    DispatchCase{"lan", R"({"cmd":"host"})", {R"(lan:{"cmd":"host"})"}},
                    DispatchCase{"lan", "{}", {"lan:{}"}},
                    DispatchCase{"lan", kNoString, {}},          // the object itself, not its text
                    DispatchCase{"card", kNoString, {}},
                    DispatchCase{"lan", "{not json", {}},
                    DispatchCase{"lan", R"([{"cmd":"host"}])", {}},  // an array
                    DispatchCase{"card", "42", {}},                  // scalars
                    DispatchCase{"card", R"("text")", {}},
                    DispatchCase{"card", "null", {}},
                    DispatchCase{"lan", "", {}}));

// "notify": the guest's name, cleaned, and a game played over the LAN; any
// other shape does nothing.
INSTANTIATE_TEST_SUITE_P(
    Notify, Dispatch,
    testing::Values(
        DispatchCase{"notify", R"({"player":"Ayşe","game":"connect4"})", {"notify:Ayşe|connect4"}},
        DispatchCase{"notify", R"({"player":"Ayşe","game":"memory","x":1})", {"notify:Ayşe|memory"}},
        DispatchCase{"notify", R"({"player":" Ali\n\tVeli ","game":"reversi"})", {"notify:Ali Veli|reversi"}},
        // Never markup, whatever the server makes of it.
        DispatchCase{"notify", R"({"player":"<b>Bob</b> & co","game":"memory"})", {"notify:bBob/b co|memory"}},
        DispatchCase{"notify", R"({"player":"a\u202eb","game":"memory"})", {"notify:ab|memory"}},
        DispatchCase{"notify", "{\"player\":\"\xff\xfeZ\",\"game\":\"memory\"}", {}},  // not UTF-8
        DispatchCase{"notify", R"({"player":"Ayşe","game":"snake"})", {}},
        DispatchCase{"notify", R"({"player":"Ayşe","game":"Memory"})", {}},
        DispatchCase{"notify", R"({"player":"Ayşe"})", {}},
        DispatchCase{"notify", R"({"player":"<&>  ","game":"memory"})", {}},
        DispatchCase{"notify", R"({"player":"","game":"memory"})", {}},
        DispatchCase{"notify", R"({"player":7,"game":"memory"})", {}},
        DispatchCase{"notify", R"(["Ayşe","memory"])", {}},
        DispatchCase{"notify", "Ayşe wants to play", {}},
        DispatchCase{"notify", kNoString, {}}));

// A long name is cut to 40 characters (not bytes), the ellipsis the last.
TEST(GuestNotice, LongNamesAreCutByCharacters) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // "ş" takes two bytes in UTF-8, so these 40 characters are 80 bytes long. A limit counted in
  // bytes would cut this name, though it is just within the limit.
  const std::string forty_s = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "ş";
    return s;
  }();
  // Forty characters stay whole; one more leaves 39 and the ellipsis, which for "ş" means 39 * 2 =
  // 78 bytes. Runs of spaces shrink before counting: 38 letters, one space and "bc" make 41, and
  // the first 39 then end in a space. That space is dropped before the ellipsis is added, so the
  // result is 39 characters long, not 40.
  const std::vector<Case> cases = {
      {forty_s, forty_s},
      {forty_s + "x", forty_s.substr(0, 39 * 2) + "\u2026"},
      {std::string(39, 'a') + " b", std::string(39, 'a') + "\u2026"},
      {std::string(38, 'a') + "    bc", std::string(38, 'a') + "\u2026"},
      {std::string(100, 'x'), std::string(39, 'x') + "\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPlayerName(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace tembrix
