// The one Avahi client of the platform, and the way its objects reach the main loop.
// Internal to the real LAN platform (avahi_gio_platform.cpp).
#pragma once

#include <avahi-client/client.h>
#include <avahi-glib/glib-watch.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/glib_ptr.h"
#include "common/lifetime_token.h"

namespace tembrix::lan {

// Runs `job` from the main loop (never inside the caller), unless its
// owner has gone by then. This is how every handler is reached, so that none
// runs inside an Avahi callback or inside the call that armed it.
void post(LifetimeToken::Watch owner, std::function<void()> job);

std::string clientErrorText(AvahiClient* client);

// One Avahi client for the platform, made on first use, made anew when it
// fails (the daemon stopped); observers hear when it runs and when it stops.
class AvahiSession {
 public:
  using Observer = std::function<void(bool running, const std::string& text)>;

  AvahiSession();
  ~AvahiSession();
  AvahiSession(const AvahiSession&) = delete;
  AvahiSession& operator=(const AvahiSession&) = delete;

  void ensure();
  AvahiClient* running() const { return running_ ? client_ : nullptr; }
  // No daemon to talk to (as opposed to one still registering its host name).
  bool down() const { return down_now_; }
  const std::string& downText() const { return down_; }

  std::size_t observe(Observer observer);
  void unobserve(std::size_t id);

 private:
  void makeClient();
  static void onState(AvahiClient* client, AvahiClientState state, void* data);
  void setDown(const std::string& text);
  void notify(bool running, const std::string& text);

  AvahiGLibPoll* poll_;
  AvahiClient* client_ = nullptr;
  bool started_ = false;
  bool creating_ = false;
  bool running_ = false;
  bool down_now_ = false;
  std::string down_;
  std::map<std::size_t, Observer> observers_;
  std::size_t nextId_ = 1;
  SourceId retry_;
  SourceId renew_;
};

}  // namespace tembrix::lan
