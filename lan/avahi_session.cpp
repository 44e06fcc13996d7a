#include "lan/avahi_session.h"

#include <avahi-common/error.h>
#include <glib.h>

#include <chrono>

#include <utility>
#include <vector>

#include "common/glib_callbacks.h"

namespace tembrix::lan {

void post(LifetimeToken::Watch owner, std::function<void()> job) {
  // Many may be on their way at once, each guarded by its owner's token
  // rather than by a SourceId of the owner's.
  addIdle(
      [owner = std::move(owner), job = std::move(job)] {
        if (owner) job();
        return G_SOURCE_REMOVE;
      },
      G_PRIORITY_DEFAULT);
}

std::string clientErrorText(AvahiClient* client) { return avahi_strerror(avahi_client_errno(client)); }

AvahiSession::AvahiSession()
    : poll_(avahi_glib_poll_new(nullptr, G_PRIORITY_DEFAULT)), down_(avahi_strerror(AVAHI_ERR_NO_DAEMON)) {}

AvahiSession::~AvahiSession() {
  observers_.clear();
  retry_.reset();
  renew_.reset();
  if (client_) avahi_client_free(client_);
  avahi_glib_poll_free(poll_);
}

void AvahiSession::ensure() {
  if (!started_) {
    started_ = true;
    makeClient();
  }
}

std::size_t AvahiSession::observe(Observer observer) {
  observers_.emplace(nextId_, std::move(observer));
  return nextId_++;
}

void AvahiSession::unobserve(std::size_t id) { observers_.erase(id); }

// A plain client first: it fails at once with "Daemon not running" when
// there is no daemon. Only then is a waiting client (AVAHI_CLIENT_NO_FAIL)
// made, which stays in CONNECTING until the daemon appears; a waiting client
// from the start would look "not running" for a moment even with a daemon.
void AvahiSession::makeClient() {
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
    retry_.reset(addTimeoutSeconds(std::chrono::seconds(2), [this] {
      retry_.forget();
      makeClient();
      return G_SOURCE_REMOVE;
    }));
  }
}

void AvahiSession::onState(AvahiClient* client, AvahiClientState state, void* data) {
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
      self->renew_.reset(addIdle([self] {
        self->renew_.forget();
        if (self->client_) avahi_client_free(self->client_);
        self->client_ = nullptr;
        self->makeClient();
        return G_SOURCE_REMOVE;
      }));
      break;
  }
}

void AvahiSession::setDown(const std::string& text) {
  running_ = false;
  down_now_ = true;
  down_ = text;
  notify(false, text);
}

void AvahiSession::notify(bool running, const std::string& text) {
  std::vector<std::size_t> ids;
  for (const auto& [id, observer] : observers_) ids.push_back(id);
  for (auto id : ids) {
    auto found = observers_.find(id);
    if (found == observers_.end()) continue;
    auto observer = found->second;
    observer(running, text);
  }
}

}  // namespace tembrix::lan
