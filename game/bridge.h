// The page's script messages: which message does what, decided without any
// platform object so that it can be driven from tests.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/guest_notice.h"

namespace tembrix {

// The handler names, in the order they are registered with the web view.
inline constexpr std::array<std::string_view, 9> bridgeHandlerNames = {
    "store", "close", "detach", "attach", "card", "lan", "open", "theme", "notify"};

// A message body as the bridge sees it: the text of a string body, or nothing
// for any other kind of value (object, array, number, boolean, null, none).
using BridgeBody = std::optional<std::string>;

// What the messages act on: the game view's platform side.
class BridgeEdges {
 public:
  virtual ~BridgeEdges() = default;
  virtual void storeRecord(const std::string& record) = 0;
  virtual void applyTheme(const std::optional<std::string>& theme) = 0;
  virtual void close() = 0;
  virtual void detach() = 0;
  virtual void attach() = 0;
  virtual void openUri(const std::string& uri) = 0;
  virtual void card(const nlohmann::json& object) = 0;
  virtual void lan(const nlohmann::json& object) = 0;
  // A guest came to play over the LAN: the player is to be told.
  virtual void guestArrived(const GuestNotice& notice) = 0;
};

// Dispatches one message by its handler name. Malformed messages do nothing.
void dispatchBridgeMessage(std::string_view name, const BridgeBody& body, BridgeEdges& edges);

// A string body holding the JSON text of an object, or nothing.
std::optional<nlohmann::json> readJsonBody(const BridgeBody& body);

// True for an absolute URL whose scheme is exactly "https" or "http".
bool isWebUrl(std::string_view text);

}  // namespace tembrix
