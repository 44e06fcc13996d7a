// A LAN listener: a GIO socket service on a port the system picks, advertised with an Avahi entry group.
// Internal to the real LAN platform (avahi_gio_platform.cpp).
#pragma once

#include <avahi-client/publish.h>
#include <gio/gio.h>

#include <memory>
#include <string>

#include "common/glib_ptr.h"
#include "lan/avahi_session.h"
#include "lan/gio_connection.h"
#include "lan/platform.h"

namespace tembrix::lan {

class GioListener : public Listener {
 public:
  GioListener(std::shared_ptr<AvahiSession> session, std::string name, std::string type,
              GObjectPtr<GSocketService> service, guint16 port)
      : session_(std::move(session)),
        name_(std::move(name)),
        type_(std::move(type)),
        service_(std::move(service)),
        port_(port) {}

  ~GioListener() override {
    token_.reset();
    stop();
  }

  void start(StateHandler state, ConnectionHandler incoming) override {
    state_ = std::move(state);
    incoming_ = std::move(incoming);
    incomingSignal_ = SignalConnection(
        service_.get(), g_signal_connect(service_.get(), "incoming", G_CALLBACK(&GioListener::onIncoming), this));
    g_socket_service_start(service_.get());
    observer_ = session_->observe([this](bool running, const std::string& text) { onSession(running, text); });
    session_->ensure();
    if (AvahiClient* client = session_->running()) {
      if (!attempted_ && advertised_) advertise(client);
    } else if (session_->down() && !reportedDown_) {
      reportedDown_ = true;
      report(State::failed, session_->downText());
    }
  }

  void setAdvertised(bool advertised) override {
    if (advertised_ == advertised) return;
    advertised_ = advertised;
    if (!advertised_) {
      withdraw();
      attempted_ = false;
      return;
    }
    if (AvahiClient* client = session_->running()) {
      if (!attempted_) advertise(client);
    }
  }

  void cancel() override { stop(); }

 private:
  void stop() {
    incomingSignal_.disconnect();
    if (service_) {
      g_socket_service_stop(service_.get());
      g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
    }
    withdraw();
    if (observer_) {
      session_->unobserve(observer_);
      observer_ = 0;
    }
  }

  void withdraw() {
    if (group_) {
      avahi_entry_group_free(group_);
      group_ = nullptr;
    }
  }

  void onSession(bool running, const std::string& text) {
    if (running) {
      reportedDown_ = false;
      if (!attempted_ && advertised_) advertise(session_->running());
      return;
    }
    attempted_ = false;
    withdraw();
    if (!text.empty() && !reportedDown_) {
      reportedDown_ = true;
      report(State::failed, text);
    }
  }

  // Once per run of the daemon: a name that collides is not tried again
  // until the daemon comes back or host() makes a new listener.
  void advertise(AvahiClient* client) {
    attempted_ = true;
    group_ = avahi_entry_group_new(client, &GioListener::onGroup, this);
    if (!group_) {
      report(State::failed, clientErrorText(client));
      return;
    }
    int result = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                               static_cast<AvahiPublishFlags>(0), name_.c_str(), type_.c_str(),
                                               nullptr, nullptr, port_, nullptr);
    if (result >= 0) result = avahi_entry_group_commit(group_);
    if (result < 0) {
      // "Local name collision" when this name is already published here:
      // the listener keeps listening, unadvertised, until host() or leave().
      withdraw();
      report(State::failed, avahi_strerror(result));
    }
  }

  static void onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data) {
    auto* self = static_cast<GioListener*>(data);
    switch (state) {
      case AVAHI_ENTRY_GROUP_ESTABLISHED:
        self->report(State::ready, {});
        break;
      case AVAHI_ENTRY_GROUP_COLLISION:
        // Another host on the network uses this name: withdrawn (outside
        // Avahi's callback), reported, not renamed, since myName never changes.
        self->report(State::failed, avahi_strerror(AVAHI_ERR_COLLISION));
        post(self->token_, [self] { self->withdraw(); });
        break;
      case AVAHI_ENTRY_GROUP_FAILURE:
        self->report(State::failed, clientErrorText(avahi_entry_group_get_client(group)));
        break;
      default:
        break;
    }
  }

  static gboolean onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    auto* self = static_cast<GioListener*>(data);
    auto handler = self->incoming_;
    if (handler) handler(std::make_shared<GioConnection>(retain(connection)));
    return TRUE;
  }

  void report(State state, std::string text) {
    post(token_, [this, state, text = std::move(text)] {
      auto handler = state_;
      if (handler) handler(state, text);
    });
  }

  std::shared_ptr<AvahiSession> session_;
  std::string name_;
  std::string type_;
  GObjectPtr<GSocketService> service_;
  guint16 port_;
  AvahiEntryGroup* group_ = nullptr;
  std::size_t observer_ = 0;
  bool attempted_ = false;
  bool advertised_ = true;  // false while withdrawn on purpose
  bool reportedDown_ = false;
  StateHandler state_;
  ConnectionHandler incoming_;
  SignalConnection incomingSignal_;
  std::shared_ptr<char> token_ = std::make_shared<char>();
};

}  // namespace tembrix::lan
