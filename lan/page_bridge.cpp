#include "lan/page_bridge.h"

#include <utility>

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

std::string base64Encode(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    out.push_back(alphabet[(n >> 6) & 63]);
    out.push_back(alphabet[n & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? alphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::string> lanEventScript(const json& event) {
  auto text = lan::compactJson(event, /*anyTopLevel=*/true);
  if (!text) return std::nullopt;
  return "window.__lan && window.__lan(JSON.parse(atob('" + base64Encode(*text) + "')))";
}

}  // namespace tembrix
