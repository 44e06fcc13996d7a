/*
 * Routes each script message by its name to one call on the edges, checking the body first where
 * the call needs one. A body that fails its check, like an unknown name, is dropped without an
 * error.
 */
#include "game/bridge.h"

#include "common/web_address.h"

namespace tembrix {

std::optional<nlohmann::json> readJsonBody(const BridgeBody& body) {
  if (!body) return std::nullopt;
  auto parsed = nlohmann::json::parse(*body, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

bool isWebUrl(std::string_view text) {
  // The scheme as written: "HTTPS:" is not "https".
  const std::string_view scheme = text.substr(0, text.find(':'));
  // Without a colon, find gives npos and the whole text counts as the scheme, so a bare "https"
  // passes this half and is left to isWebAddress.
  return (scheme == "https" || scheme == "http") && isWebAddress(text);
}

void dispatchBridgeMessage(std::string_view name, const BridgeBody& body, BridgeEdges& edges) {
  if (name == "store") {
    if (body) edges.storeRecord(*body);
  } else if (name == "theme") {
    // Passed on even without text: appearanceFor reads a missing theme as Appearance::System.
    edges.applyTheme(body);
  } else if (name == "close") {
    edges.close();
  } else if (name == "detach") {
    edges.detach();
  } else if (name == "attach") {
    edges.attach();
  } else if (name == "open") {
    if (body && isWebUrl(*body)) edges.openUri(*body);
  } else if (name == "lan") {
    if (auto object = readJsonBody(body)) edges.lan(*object);
  } else if (name == "card") {
    if (auto object = readJsonBody(body)) edges.card(*object);
  } else if (name == "notify") {
    if (auto notice = readGuestNotice(body)) edges.guestArrived(*notice);
  }
}

}  // namespace tembrix
