/*
 * Carries traffic both ways between the page and LAN: parsed commands turn into LAN calls, events
 * into script snippets. Snippets are counted from just before they go to the evaluator until its
 * callback reports them done, and those totals decide whether LAN holds its messages. The totals
 * belong to one page; a generation number keeps an earlier page's callbacks away from them.
 */
#include "lan/page_bridge.h"

#include <utility>

namespace tembrix {

using nlohmann::json;

void handleLanCommand(LAN& lan, const json& command, std::function<void(const lan::Event&)> forwarder) {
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

std::string lanEventScript(const lan::Event& event) {
  static constexpr std::string_view head = "window.__lan && window.__lan(JSON.parse(atob('", tail = "')))";
  std::string script;
  // Base64 writes 4 characters for every 3 bytes begun, so this is enough: 10 bytes reserve (3 +
  // 1) * 4 + 4 = 20 and need 16.
  script.reserve(head.size() + (event.text.size() / 3 + 1) * 4 + 4 + tail.size());
  script += head;
  base64Append(script, event.text);
  script += tail;
  return script;
}

LanPageFeed::LanPageFeed(LAN& lan, Evaluate evaluate) : lan_(lan), evaluate_(std::move(evaluate)) {}

void LanPageFeed::deliver(const lan::Event& event) {
  std::string script = lanEventScript(event);
  const std::size_t bytes = script.size();
  // Counted before evaluate_, because a callback run inside that call would otherwise take the
  // unsigned totals below zero.
  ++scripts_;
  bytes_ += bytes;
  updateHold();
  std::weak_ptr<LanPageFeed> weak = weak_from_this();
  evaluate_(script, [weak, generation = generation_, bytes] {
    if (auto feed = weak.lock()) feed->taken(generation, bytes);
  });
}

void LanPageFeed::newPage() {
  ++generation_;
  scripts_ = 0;
  bytes_ = 0;
  lan_.leave();
  updateHold();
}

void LanPageFeed::taken(std::uint64_t generation, std::size_t bytes) {
  // A late callback from the old page would wrap the totals that newPage zeroed.
  if (generation != generation_) return;
  --scripts_;
  bytes_ -= bytes;
  updateHold();
}

void LanPageFeed::updateHold() { lan_.holdMessages(scripts_ >= windowScripts || bytes_ >= windowBytes); }

}  // namespace tembrix
