// LAN play: links two instances on the local network.
// One hosts (a TCP listener advertised by DNS-SD as "_tembrix._tcp" under
// myName), the other browses, shows the page the names it finds and joins
// one; the link is one TCP connection carrying newline-framed JSON.
//
// Everything runs on the GLib main thread. Events reach the page through
// `emit`; while it is empty they are dropped.
//
// What a peer sends is read one read at a time and cut into frames; the
// frames are checked and handed out as "msg" events for a few milliseconds
// per pass of the main loop, the rest in later passes, and nothing more is
// read while frames wait. Whatever the peer sends, LAN's work stays in short
// slices between the UI's own, and its memory stays bounded by one frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/lifetime_token.h"
#include "lan/framing.h"
#include "lan/platform.h"

namespace tembrix {

namespace lan {
// A LAN event, as it goes to the page: the compact UTF-8 JSON text of an
// object whose "ev" names the event; the other keys depend on the event.
struct Event {
  std::string ev;
  std::string text;
};
}  // namespace lan

class LAN {
 public:
  static constexpr std::string_view type = "_tembrix._tcp";
  // How long one pass of the main loop may spend handing out frames, in
  // microseconds; the frame being handed out when it runs out is finished.
  static constexpr std::int64_t passBudgetMicros = 4000;
  // What a host with a guest (or one being set up) writes to anyone else who
  // connects, before it closes that connection: a frame of its own that the
  // other page reads as a message, so that it can say the host is busy.
  static constexpr std::string_view busyFrame = "{\"t\":\"busy\"}\n";
  // How many such connections may be on their way out at once; more are
  // closed without a word.
  static constexpr std::size_t turnedAwayMax = 8;

  // The real platform: an Avahi client on the GLib default main context
  // (avahi-glib) and GIO sockets. Defined in the tembrix_lan library.
  LAN();
  // Any platform; tests pass in-memory stand-ins.
  explicit LAN(std::shared_ptr<lan::Platform> platform);
  ~LAN();
  LAN(const LAN&) = delete;
  LAN& operator=(const LAN&) = delete;

  // Becomes the host: drops any link, browser and listener, then listens on
  // a port the system picks and advertises it ("hosting" once it runs). The
  // advertisement is withdrawn while a guest is linked (or being linked)
  // and published again once the link ends; a newcomer meanwhile gets
  // busyFrame and is closed.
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

  // Flow control toward the page. While held, no "msg" event is handed to
  // emit and nothing more is read from the peer (whose sending then waits in
  // TCP); other events still go out at once. Released, the frames go on in a
  // later pass of the main loop.
  void holdMessages(bool held);

  std::function<void(const lan::Event& event)> emit;

  const std::string& myName() const { return myName_; }

 private:
  void attach(std::shared_ptr<lan::Connection> connection, const std::string& role);
  void turnAway(std::shared_ptr<lan::Connection> incoming);
  void closed();
  // Drops the link's receiving state: buffer, pending read, pending work.
  void resetLink();
  void receive(std::uint64_t link);
  void onRead(std::uint64_t link, std::string_view bytes, bool ended, const std::optional<std::string>& error);
  // One pass over the frames received: hands them out for at most
  // passBudgetMicros (and one frame more), then goes on in a later pass;
  // once none is left, reads again or, after the end of the stream, closes.
  // A frame is checked, written compactly and handed to the page in steps
  // that may fall in different passes, so a large frame costs a few short
  // passes rather than one long one.
  void pump(std::uint64_t link);
  void pumpLater(std::uint64_t link);
  // Whether `link` (a number handed out by attach) is still the current link.
  bool current(std::uint64_t link) const { return conn_ && link_ == link; }
  void sendEvent(const nlohmann::json& event);
  void sendError(const std::string& text);
  void sendMessage(const std::string& data);

  std::shared_ptr<lan::Platform> platform_;
  std::unique_ptr<lan::Listener> listener_;
  std::unique_ptr<lan::Browser> browser_;
  std::shared_ptr<lan::Connection> conn_;
  std::vector<std::shared_ptr<lan::Connection>> turnedAway_;  // told busyFrame, on their way out
  bool withdrawn_ = false;     // the listener's advertisement is withdrawn for the current link
  bool readvertised_ = false;  // the listener's next "ready" is its return after a link: not told again
  // Counts attached connections; a connection's handlers carry its number,
  // so notices of a connection that has been replaced or dropped are ignored.
  std::uint64_t link_ = 0;
  std::vector<lan::ServiceResult> results_;
  lan::FrameReader buffer_;
  lan::BodyReader bodies_;
  bool checked_ = false;                // the frame last checked by bodies_ is to be written
  std::optional<std::string> message_;  // a frame written and not yet handed to the page
  bool ready_ = false;        // the current link's connection reported ready
  bool reading_ = false;      // a read is armed on it
  bool streamEnded_ = false;  // its stream ended or a read failed: "closed" once the frames before are out
  bool held_ = false;
  std::unique_ptr<lan::Deferred> pump_;  // the next pass over the frames, when one is due
  std::string myName_;
  // Every handler given to the platform holds this weakly: one that runs
  // after LAN is gone does nothing.
  LifetimeToken alive_;
};

namespace lan {
// myName from a computer name (when the platform gives one) and a process
// id: the name, else "Mac", then " #" and the id modulo 100. The name part is
// shortened (at a character boundary) so that the whole fits the 63 bytes of
// a DNS-SD service name.
std::string displayName(const std::optional<std::string>& computerName, long processId);
}  // namespace lan

}  // namespace tembrix
