#include "lan/page_bridge.h"

#include <utility>

#include <glib.h>

#include "common/glib_ptr.h"
#include "lan/framing.h"

namespace tembrix {

using nlohmann::json;

void handleLanCommand(LAN& lan, const json& command, std::function<void(const json&)> forwarder) {
  if (!command.is_object()) return;
  const auto cmd = command.find("cmd");
  if (cmd == command.end() || !cmd->is_string()) return;
  lan.emit = std::move(forwarder);
  const auto& text = cmd->get_ref<const std::string&>();
  if (text == "host") {
    lan.host();
  } else if (text == "browse") {
    lan.browse();
  } else if (text == "join") {
    const auto name = command.find("name");
    lan.join(name != command.end() && name->is_string() ? name->get<std::string>() : std::string());
  } else if (text == "send") {
    const auto data = command.find("data");
    if (data != command.end()) lan.send(*data);
  } else if (text == "leave") {
    lan.leave();
  }
}

std::optional<std::string> lanEventScript(const json& event) {
  auto text = lan::compactJson(event, /*anyTopLevel=*/true);
  if (!text) return std::nullopt;
  return "window.__lan && window.__lan(JSON.parse(atob('" + base64Encode(*text) + "')))";
}

}  // namespace tembrix
