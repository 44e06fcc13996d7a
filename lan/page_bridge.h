// The LAN page bridge: the page's "lan" commands become calls on
// LAN, and LAN events become calls of the page's window.__lan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
void handleLanCommand(LAN& lan, const nlohmann::json& command, std::function<void(const lan::Event&)> forwarder);

// "window.__lan && window.__lan(JSON.parse(atob('" + base64 + "')))" with the
// standard base64 (no line breaks) of the event's text.
std::string lanEventScript(const lan::Event& event);

// Takes LAN's events into the page, no faster than the page runs them: each
// becomes its snippet, and while more snippets are on their way to the page
// than the window allows, LAN holds back its messages (and with them the
// peer). So a peer that sends faster than the page can take in fills neither
// this process's memory nor the web process's queue, and the page keeps
// turns for its own work.
class LanPageFeed : public std::enable_shared_from_this<LanPageFeed> {
 public:
  // Runs a snippet in the page and calls `done` once the page has run it (or
  // it never will).
  using Evaluate = std::function<void(const std::string& script, std::function<void()> done)>;

  // Snippets on their way at most, and the most bytes of them, before LAN
  // holds its messages (one snippet always goes, however large).
  static constexpr std::size_t windowScripts = 16;
  static constexpr std::size_t windowBytes = std::size_t{2} << 20;

  LanPageFeed(LAN& lan, Evaluate evaluate);

  // Forwards one event (what the forwarder installed in lan.emit does).
  void deliver(const lan::Event& event);

  // A new page is loading: the LAN leaves (listener, advertisement, browser
  // and link go, silently), so that the new page and the native side both
  // start idle; snippets still on their way to the old page count no more.
  void newPage();

 private:
  void taken(std::uint64_t generation, std::size_t bytes);
  void updateHold();

  LAN& lan_;
  Evaluate evaluate_;
  std::size_t scripts_ = 0;
  std::size_t bytes_ = 0;
  std::uint64_t generation_ = 0;  // counts pages, so that the old page's snippets are told apart
};

}  // namespace tembrix
