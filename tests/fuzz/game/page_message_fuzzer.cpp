// Page message bodies in, effects out: any body posted under any handler name
// (a score card included) must be read without crashing or reading past it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/bridge.h"
#include "game/score_card.h"

namespace {

class NoEffects : public tembrix::BridgeEdges {
 public:
  void storeRecord(const std::string&) override {}
  void applyTheme(const std::optional<std::string>&) override {}
  void close() override {}
  void detach() override {}
  void attach() override {}
  void openUri(const std::string&) override {}
  void card(const nlohmann::json& object) override { (void)tembrix::readScoreCard(object); }
  void lan(const nlohmann::json&) override {}
  void guestArrived(const tembrix::GuestNotice&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the handler name, the rest is the string body.
  const auto& names = tembrix::bridgeHandlerNames;
  const std::string_view name = names[data[0] % names.size()];
  NoEffects edges;
  tembrix::dispatchBridgeMessage(name, std::string(reinterpret_cast<const char*>(data + 1), size - 1), edges);
  return 0;
}
