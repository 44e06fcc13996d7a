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
    calls.push_back("theme:" + theme.value_or("<none>"));
  }
  void close() override { calls.push_back("close"); }
  void detach() override { calls.push_back("detach"); }
  void attach() override { calls.push_back("attach"); }
  void openUri(const std::string& uri) override { calls.push_back("open:" + uri); }
  void card(const json& object) override { calls.push_back("card:" + object.dump()); }
  void lan(const json& object) override { calls.push_back("lan:" + object.dump()); }
};

// Every body the page can post, as the bridge sees it: a string keeps its
// text, any other value (object, null, missing, number...) is no string.
const BridgeBody kNoString = std::nullopt;

struct DispatchCase {
  const char* name;
  BridgeBody body;
  std::vector<std::string> expected;
};

void PrintTo(const DispatchCase& c, std::ostream* os) {
  *os << c.name << "(" << c.body.value_or("<no string>") << ")";
}

class Dispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, DoesWhatTheMessageAsks) {
  RecordingEdges edges;
  dispatchBridgeMessage(GetParam().name, GetParam().body, edges);
  EXPECT_EQ(edges.calls, GetParam().expected)
      << GetParam().name << " with " << GetParam().body.value_or("<no string>");
}

INSTANTIATE_TEST_SUITE_P(
    Store, Dispatch,
    testing::Values(DispatchCase{"store", R"({"snake":3,"prefs":{"theme":"dark"}})",
                                 {R"(store:{"snake":3,"prefs":{"theme":"dark"}})"}},
                    DispatchCase{"store", "not json, stored all the same", {"store:not json, stored all the same"}},
                    DispatchCase{"store", "", {"store:"}},
                    DispatchCase{"store", kNoString, {}}));

INSTANTIATE_TEST_SUITE_P(
    Theme, Dispatch,
    testing::Values(DispatchCase{"theme", "dark", {"theme:dark"}},
                    DispatchCase{"theme", "light", {"theme:light"}},
                    DispatchCase{"theme", "Dark", {"theme:Dark"}},
                    DispatchCase{"theme", kNoString, {"theme:<none>"}}));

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

}  // namespace
}  // namespace tembrix
