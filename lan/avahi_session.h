// The one Avahi client of the platform, and the way its objects reach the main loop.
// Internal to the real LAN platform (avahi_gio_platform.cpp).
#pragma once

#include <avahi-client/client.h>
#include <avahi-common/error.h>
#include <avahi-glib/glib-watch.h>
#include <glib.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/glib_ptr.h"

namespace tembrix::lan {

// Runs `job` from the main loop (never inside the caller), unless `token`
// has gone by then. This is how every handler is reached, so that none runs
// inside an Avahi callback or inside the call that armed it.
inline void post(const std::weak_ptr<char>& token, std::function<void()> job) {
  struct Posted {
    std::weak_ptr<char> token;
    std::function<void()> job;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        std::unique_ptr<Posted> posted(static_cast<Posted*>(data));
        if (auto alive = posted->token.lock()) posted->job();
        return G_SOURCE_REMOVE;
      },
      new Posted{token, std::move(job)}, nullptr);
}

inline std::string clientErrorText(AvahiClient* client) { return avahi_strerror(avahi_client_errno(client)); }

// One Avahi client for the platform, made on first use, made anew when it
// fails (the daemon stopped); observers hear when it runs and when it stops.
class AvahiSession {
 public:
  using Observer = std::function<void(bool running, const std::string& text)>;

  AvahiSession() : poll_(avahi_glib_poll_new(nullptr, G_PRIORITY_DEFAULT)) {}
  ~AvahiSession() {
    observers_.clear();
    retry_.reset();
    renew_.reset();
    if (client_) avahi_client_free(client_);
    avahi_glib_poll_free(poll_);
  }
  AvahiSession(const AvahiSession&) = delete;
  AvahiSession& operator=(const AvahiSession&) = delete;

  void ensure() {
    if (!started_) {
      started_ = true;
      makeClient();
    }
  }
  AvahiClient* running() const { return running_ ? client_ : nullptr; }
  // No daemon to talk to (as opposed to one still registering its host name).
  bool down() const { return down_now_; }
  const std::string& downText() const { return down_; }

  std::size_t observe(Observer observer) {
    observers_.emplace(nextId_, std::move(observer));
    return nextId_++;
  }
  void unobserve(std::size_t id) { observers_.erase(id); }

 private:
  // A plain client first: it fails at once with "Daemon not running" when
  // there is no daemon. Only then is a waiting client (AVAHI_CLIENT_NO_FAIL)
  // made, which stays in CONNECTING until the daemon appears; a waiting client
  // from the start would look "not running" for a moment even with a daemon.
  void makeClient() {
    int error = 0;
    creating_ = true;
    AvahiClient* client = avahi_client_new(avahi_glib_poll_get(poll_), static_cast<AvahiClientFlags>(0),
                                           &AvahiSession::onState, this, &error);
    if (!client && error == AVAHI_ERR_NO_DAEMON) {
      client = avahi_client_new(avahi_glib_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, &AvahiSession::onState, this,
                                &error);
    }
    creating_ = false;
    client_ = client;
    if (!client) {
      // No bus at all: try again in a while.
      setDown(avahi_strerror(error));
      retry_.reset(g_timeout_add_seconds(
          2,
          [](gpointer data) -> gboolean {
            auto* self = static_cast<AvahiSession*>(data);
            self->retry_.forget();
            self->makeClient();
            return G_SOURCE_REMOVE;
          },
          this));
    }
  }

  static void onState(AvahiClient* client, AvahiClientState state, void* data) {
    auto* self = static_cast<AvahiSession*>(data);
    self->client_ = client;  // also while avahi_client_new has not returned yet
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        self->running_ = true;
        self->down_now_ = false;
        self->notify(true, {});
        break;
      case AVAHI_CLIENT_S_REGISTERING:
      case AVAHI_CLIENT_S_COLLISION:
        // The daemon is (re)registering its host name; services wait for it.
        self->down_now_ = false;
        if (self->running_) {
          self->running_ = false;
          self->notify(false, {});
        }
        break;
      case AVAHI_CLIENT_CONNECTING:
        self->setDown(avahi_strerror(AVAHI_ERR_NO_DAEMON));
        break;
      case AVAHI_CLIENT_FAILURE:
        if (self->creating_) break;  // avahi_client_new returns nothing and says why
        self->setDown(clientErrorText(client));
        // Observers have dropped their Avahi objects; the client itself is
        // freed and made anew outside its own callback.
        self->renew_.reset(g_idle_add(
            [](gpointer data) -> gboolean {
              auto* self = static_cast<AvahiSession*>(data);
              self->renew_.forget();
              if (self->client_) avahi_client_free(self->client_);
              self->client_ = nullptr;
              self->makeClient();
              return G_SOURCE_REMOVE;
            },
            self));
        break;
    }
  }

  void setDown(const std::string& text) {
    running_ = false;
    down_now_ = true;
    down_ = text;
    notify(false, text);
  }

  void notify(bool running, const std::string& text) {
    std::vector<std::size_t> ids;
    for (const auto& [id, observer] : observers_) ids.push_back(id);
    for (auto id : ids) {
      auto found = observers_.find(id);
      if (found == observers_.end()) continue;
      auto observer = found->second;
      observer(running, text);
    }
  }

  AvahiGLibPoll* poll_;
  AvahiClient* client_ = nullptr;
  bool started_ = false;
  bool creating_ = false;
  bool running_ = false;
  bool down_now_ = false;
  std::string down_ = avahi_strerror(AVAHI_ERR_NO_DAEMON);
  std::map<std::size_t, Observer> observers_;
  std::size_t nextId_ = 1;
  SourceId retry_;
  SourceId renew_;
};

}  // namespace tembrix::lan
