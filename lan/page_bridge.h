// The LAN page bridge: the page's "lan" commands become calls on
// LAN, and LAN events become calls of the page's window.__lan.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "lan/lan.h"

namespace tembrix {

// Carries out one "lan" command (the already parsed JSON object of the
// message body). When "cmd" is a string, `forwarder` becomes lan.emit before
// anything else happens (also for an unknown command); then "host",
// "browse", "join" (with "name", or the empty text), "send" (with "data",
// no call without it) or "leave" is called. Anything else is ignored.
void handleLanCommand(LAN& lan, const nlohmann::json& command,
                      std::function<void(const nlohmann::json&)> forwarder);

// "window.__lan && window.__lan(JSON.parse(atob('" + base64 + "')))" with the
// standard base64 (no line breaks) of the event's compact UTF-8 JSON; nullopt
// when the event cannot be serialised.
std::optional<std::string> lanEventScript(const nlohmann::json& event);

}  // namespace tembrix
