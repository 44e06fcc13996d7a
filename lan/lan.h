// LAN play: links two instances on the local network.
// One hosts (a TCP listener advertised by DNS-SD as "_tembrix._tcp" under
// myName), the other browses, shows the page the names it finds and joins
// one; the link is one TCP connection carrying newline-framed JSON.
//
// Everything runs on the GLib main thread. Events reach the page through
// `emit`; while it is empty they are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lan/framing.h"
#include "lan/platform.h"

namespace tembrix {

class LAN {
 public:
  static constexpr std::string_view type = "_tembrix._tcp";

  // The real platform: an Avahi client on the GLib default main context
  // (avahi-glib) and GIO sockets. Defined in the tembrix_lan library.
  LAN();
  // Any platform; tests pass in-memory stand-ins.
  explicit LAN(std::shared_ptr<lan::Platform> platform);
  ~LAN();
  LAN(const LAN&) = delete;
  LAN& operator=(const LAN&) = delete;

  // Becomes the host: drops any link, browser and listener, then listens on
  // a port the system picks and advertises it ("hosting" once it runs).
  void host();
  // Starts (or restarts) looking for hosts ("peers" at every change).
  void browse();
  // Connects to the host of that name from the last "peers" list.
  void join(const std::string& name);
  // Sends an object or array to the peer as one frame; anything else, or no
  // link, sends nothing.
  void send(const nlohmann::json& value);
  // Stops everything silently.
  void leave();

  std::function<void(const nlohmann::json& event)> emit;

  const std::string& myName() const { return myName_; }

 private:
  void attach(std::shared_ptr<lan::Connection> connection, const std::string& role);
  void closed();
  void receive(std::uint64_t link);
  void onRead(std::uint64_t link, std::string_view bytes, bool ended, const std::optional<std::string>& error);
  // Whether `link` (a number handed out by attach) is still the current link.
  bool current(std::uint64_t link) const { return conn_ && link_ == link; }
  void sendEvent(const nlohmann::json& event);
  void sendError(const std::string& text);

  std::shared_ptr<lan::Platform> platform_;
  std::unique_ptr<lan::Listener> listener_;
  std::unique_ptr<lan::Browser> browser_;
  std::shared_ptr<lan::Connection> conn_;
  // Counts attached connections; a connection's handlers carry its number,
  // so notices of a connection that has been replaced or dropped are ignored.
  std::uint64_t link_ = 0;
  std::vector<lan::ServiceResult> results_;
  lan::FrameReader buffer_;
  std::string myName_;
  // Every handler given to the platform holds this weakly: one that runs
  // after LAN is gone does nothing.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

namespace lan {
// myName from a computer name (when the platform gives one) and a process
// id: the name, else "Mac", then " #" and the id modulo 100. The name part is
// shortened (at a character boundary) so that the whole fits the 63 bytes of
// a DNS-SD service name.
std::string displayName(const std::optional<std::string>& computerName, long processId);
}  // namespace lan

}  // namespace tembrix
