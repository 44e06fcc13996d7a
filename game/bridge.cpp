#include "game/bridge.h"

#include <glib.h>

#include <algorithm>

namespace tembrix {

std::optional<nlohmann::json> readJsonBody(const BridgeBody& body) {
  if (!body) return std::nullopt;
  auto parsed = nlohmann::json::parse(*body, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

bool isWebUrl(std::string_view text) {
  // The scheme as written (a parser would lower-case it): "HTTPS:" is not "https".
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = text.substr(0, colon);
  if (scheme != "https" && scheme != "http") return false;
  // A URL holds no spaces or control characters (GUri lets some through).
  if (std::any_of(text.begin(), text.end(),
                  [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
    return false;
  }
  const std::string owned(text);
  GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  g_uri_unref(uri);
  return true;
}

void dispatchBridgeMessage(std::string_view name, const BridgeBody& body, BridgeEdges& edges) {
  if (name == "store") {
    if (body) edges.storeRecord(*body);
  } else if (name == "theme") {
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
  }
}

}  // namespace tembrix
