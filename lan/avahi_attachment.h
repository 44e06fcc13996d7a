// What the listener, the browser and the connection share in their use of the
// Avahi session: following the client as it runs and stops (it is made on
// first use and made anew when the daemon restarts), and for the listener and
// the browser, their Avahi objects made once per run of the daemon, dropped
// when it stops, and a daemon that is not running reported once per outage.
// Internal to the real LAN platform.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "lan/avahi_session.h"
#include "lan/platform.h"

namespace tembrix::lan {

class AvahiAttachment {
 public:
  using StateHandler = std::function<void(State state, const std::string& error)>;
  // Makes the owner's Avahi objects with the running client; false when the
  // owner wants none now (nothing counts as made in this run).
  using Make = std::function<bool(AvahiClient* client)>;
  // Frees them: the client stopped.
  using Drop = std::function<void()>;

  // `session` may be null for an owner that never uses Avahi.
  explicit AvahiAttachment(std::shared_ptr<AvahiSession> session);
  ~AvahiAttachment();
  AvahiAttachment(const AvahiAttachment&) = delete;
  AvahiAttachment& operator=(const AvahiAttachment&) = delete;

  // Follows the session: `observer` hears every change of the client.
  void follow(AvahiSession::Observer observer);
  // Follows the session with the objects kept made while the client runs;
  // failures go to `state` through report(), guarded by the owner's token.
  void attach(LifetimeToken::Watch owner, StateHandler state, Make make, Drop drop);
  // Makes the objects now when the client runs and none were made in this run.
  void attempt();
  // The owner dropped its objects on purpose: the next attempt makes them again.
  void rearm() { attempted_ = false; }
  // Stops following the session; nothing of the owner's is called any more.
  void stop();

  // Hands `state` to the owner's state handler from the main loop, unless the
  // owner's token has gone by then.
  void report(State state, std::string text);

  AvahiSession& session() const { return *session_; }

 private:
  void onSession(bool running, const std::string& text);

  std::shared_ptr<AvahiSession> session_;
  std::size_t observer_ = 0;
  LifetimeToken::Watch owner_;
  StateHandler state_;
  Make make_;
  Drop drop_;
  bool attempted_ = false;
  bool reportedDown_ = false;
};

}  // namespace tembrix::lan
