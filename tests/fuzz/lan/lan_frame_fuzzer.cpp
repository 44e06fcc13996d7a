// libFuzzer target for the LAN frame reader: the input is a byte stream from
// a peer, cut into reads at the positions its first byte chooses; out come
// LAN events, handed out across main-loop passes. Checks every "msg" against
// a reference reading of the same frame with nlohmann/json (the values the
// page gets must be exactly those the reference accepts, in stream order),
// that each event is JSON the page can parse, and that the link ends at most
// once, after the last message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "lan/lan.h"
#include "lan/page_bridge.h"
#include "tests/unit/lan/fake_platform.h"

using nlohmann::json;
using tembrix::lan::State;
using tembrix::lan::test::FakePlatform;

namespace {

std::size_t depth(const json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const json*, std::size_t>> stack{{&value, 1}};
  while (!stack.empty()) {
    auto [v, d] = stack.back();
    stack.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, d);
    for (const auto& member : *v) stack.emplace_back(&member, d + 1);
  }
  return deepest;
}

// What the page should get for one frame body: its value when it is a JSON
// object or array nested at most maxJsonDepth deep.
std::optional<json> reference(std::string_view body) {
  std::size_t first = 0;
  while (first < body.size() && (body[first] == ' ' || body[first] == '\t' || body[first] == '\r')) ++first;
  if (first == body.size() || (body[first] != '{' && body[first] != '[')) return std::nullopt;
  // JSON has no place for a raw NUL byte; nlohmann's reader takes one for the
  // end of the text and ignores what follows.
  if (body.find('\0') != std::string_view::npos) return std::nullopt;
  json value = json::parse(body.begin(), body.end(), nullptr, false);
  if (value.is_discarded() || depth(value) > tembrix::lan::maxJsonDepth) return std::nullopt;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Read sizes cycle through 1..256 bytes, seeded by the first byte.
  unsigned seed = data[0];
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<json> expected;
  for (std::size_t at = 0, lf; (lf = stream.find('\n', at)) != std::string_view::npos; at = lf + 1) {
    if (auto value = reference(stream.substr(at, lf - at))) expected.push_back(std::move(*value));
  }

  auto platform = std::make_shared<FakePlatform>();
  tembrix::LAN lan(platform);
  std::vector<json> received;
  int closedEvents = 0;
  lan.emit = [&](const tembrix::lan::Event& event) {
    // Each message costs a millisecond of the fake clock: a pass hands out a
    // few, the rest wait for later passes.
    platform->clock += 1000;
    const json parsed = json::parse(event.text, nullptr, false);
    if (!parsed.is_object() || parsed["ev"] != event.ev) std::abort();
    if (closedEvents > 0) std::abort();  // nothing after "closed"
    if (event.ev == "closed") ++closedEvents;
    if (event.ev != "msg") return;
    const json& value = parsed["data"];
    if (!value.is_object() && !value.is_array()) std::abort();
    if (tembrix::lanEventScript(event).find('\n') != std::string::npos) std::abort();
    received.push_back(value);
  };
  lan.host();
  platform->listener->state(State::ready, {});
  auto connection = platform->listener->connect();
  connection->fire(State::ready);
  std::size_t at = 0;
  do {
    const std::size_t length = 1 + (seed % 256);
    seed = seed * 1103515245u + 12345u;
    const auto read = stream.substr(at, length);
    if (!connection->deliver(read, at + read.size() >= stream.size())) break;
    at += read.size();
    // The passes that follow, until the next read is armed.
    while (!connection->read && platform->runDeferred() > 0) {
    }
  } while (at < stream.size());
  while (platform->runDeferred() > 0) {
  }
  if (received != expected) std::abort();
  if (closedEvents != 1) std::abort();
  return 0;
}
