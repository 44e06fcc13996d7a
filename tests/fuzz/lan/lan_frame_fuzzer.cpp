// libFuzzer target for the LAN frame reader: the input is a byte stream from
// a peer, cut into reads at the positions its first byte chooses; out come
// LAN events. Checks that every "msg" carries an object or array that can be
// sent on and shown to the page, and that the link ends at most once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "lan/lan.h"
#include "lan/page_bridge.h"
#include "tests/unit/lan/fake_platform.h"

using nlohmann::json;
using tembrix::lan::State;
using tembrix::lan::test::FakePlatform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Read sizes cycle through 1..256 bytes, seeded by the first byte.
  unsigned seed = data[0];
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  auto platform = std::make_shared<FakePlatform>();
  tembrix::LAN lan(platform);
  int closedEvents = 0;
  lan.emit = [&](const json& event) {
    if (event["ev"] == "closed") ++closedEvents;
    if (event["ev"] != "msg") return;
    const json& value = event["data"];
    if (!value.is_object() && !value.is_array()) std::abort();
    auto frame = tembrix::lan::encodeFrame(value);
    if (!frame || frame->find('\n') != frame->size() - 1) std::abort();
    auto again = tembrix::lan::parseFrameBody(std::string_view(*frame).substr(0, frame->size() - 1));
    if (!again || *again != value) std::abort();
    if (!tembrix::lanEventScript(event)) std::abort();
  };
  lan.host();
  platform->listener->state(State::ready, {});
  auto connection = platform->listener->connect();
  connection->fire(State::ready);
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::size_t length = 1 + (seed % 256);
    seed = seed * 1103515245u + 12345u;
    const auto read = stream.substr(at, length);
    at += read.size();
    if (!connection->deliver(read, at >= stream.size())) break;
  }
  if (closedEvents > 1) std::abort();
  return 0;
}
