/*
 * Accepts LAN connections on a GIO socket service and publishes that service through Avahi.
 * Listening and advertising are separate: the socket keeps accepting while the entry group is
 * withdrawn, has collided or waits for the daemon. The attachment decides when to advertise and
 * carries the state notices, and each accepted socket goes to the handler given to start().
 */
#include "lan/gio_listener.h"

#include <avahi-client/publish.h>
#include <avahi-common/error.h>

#include <utility>

#include "common/glib_callbacks.h"
#include "lan/avahi_attachment.h"
#include "lan/gio_connection.h"

namespace tembrix::lan {

namespace {

using EntryGroupPtr = std::unique_ptr<AvahiEntryGroup, FreeWith<avahi_entry_group_free>>;

class GioListener : public Listener {
 public:
  GioListener(std::shared_ptr<AvahiSession> session, std::string name, std::string type,
              GObjectPtr<GSocketService> service, guint16 port)
      : attachment_(std::move(session)),
        name_(std::move(name)),
        type_(std::move(type)),
        service_(std::move(service)),
        port_(port) {}

  ~GioListener() override {
    // Ended before stop(), so a withdrawal posted by onGroup() finds its object gone.
    alive_.end();
    stop();
  }

  void start(StateHandler state, ConnectionHandler incoming) override {
    incoming_ = std::move(incoming);
    // Connected before the service starts, so the first connection already finds its handler.
    incomingSignal_ = connectSignal(service_.get(), "incoming", G_CALLBACK(&GioListener::onIncoming), this);
    g_socket_service_start(service_.get());
    attachment_.attach(
        alive_.watch(), std::move(state),
        [this](AvahiClient* client) {
          // The result says whether an attempt was made, not whether it succeeded: true is
          // returned even when advertise() has reported a failure.
          if (!advertised_) return false;
          advertise(client);
          return true;
        },
        [this] { withdraw(); });
  }

  void setAdvertised(bool advertised) override {
    if (advertised_ == advertised) return;
    advertised_ = advertised;
    if (!advertised_) {
      withdraw();
      attachment_.rearm();
      return;
    }
    attachment_.attempt();
  }

  void cancel() override { stop(); }

 private:
  // Runs twice when cancel() is followed by destruction, so each step must bear repeating. The
  // signal goes first, because onIncoming() holds a bare pointer to this object.
  void stop() {
    incomingSignal_.disconnect();
    if (service_) {
      g_socket_service_stop(service_.get());
      g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
    }
    withdraw();
    attachment_.stop();
  }

  void withdraw() { group_.reset(); }

  // Once per run of the daemon: a name that collides is not tried again
  // until the daemon comes back or host() makes a new listener.
  void advertise(AvahiClient* client) {
    group_.reset(avahi_entry_group_new(client, &GioListener::onGroup, this));
    if (!group_) {
      attachment_.report(State::failed, clientErrorText(client));
      return;
    }
    // The null domain and host stand for the daemon's defaults, and the last null ends an empty
    // TXT list. Nothing is published until the commit, and success is reported only later, when
    // onGroup() sees the group established.
    int result = avahi_entry_group_add_service(group_.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                               static_cast<AvahiPublishFlags>(0), name_.c_str(), type_.c_str(),
                                               nullptr, nullptr, port_, nullptr);
    // A failed add skips the commit, so its negative code reaches the same branch as a failed
    // commit.
    if (result >= 0) result = avahi_entry_group_commit(group_.get());
    if (result < 0) {
      // "Local name collision" when this name is already published here:
      // the listener keeps listening, unadvertised, until host() or leave().
      withdraw();
      attachment_.report(State::failed, avahi_strerror(result));
    }
  }

  static void onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data) {
    auto* self = static_cast<GioListener*>(data);
    switch (state) {
      case AVAHI_ENTRY_GROUP_ESTABLISHED:
        self->attachment_.report(State::ready, {});
        break;
      case AVAHI_ENTRY_GROUP_COLLISION:
        // Another host on the network uses this name: withdrawn (outside
        // Avahi's callback), reported, not renamed, since myName never changes.
        self->attachment_.report(State::failed, avahi_strerror(AVAHI_ERR_COLLISION));
        post(self->alive_.watch(), [self] { self->withdraw(); });
        break;
      case AVAHI_ENTRY_GROUP_FAILURE:
        self->attachment_.report(State::failed, clientErrorText(avahi_entry_group_get_client(group)));
        break;
      default:
        break;
    }
  }

  static gboolean onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    auto* self = static_cast<GioListener*>(data);
    // A copy, because the handler may destroy this listener while it runs; nothing of `self` is
    // used afterwards.
    auto handler = self->incoming_;
    // The signal only lends its connection, so a reference of our own is taken for the new object.
    if (handler) handler(acceptedConnection(retain(connection)));
    return TRUE;
  }

  // Declared before group_ and so destroyed after it: an entry group must not outlive the client
  // it was made with.
  AvahiAttachment attachment_;
  std::string name_;
  std::string type_;
  GObjectPtr<GSocketService> service_;
  guint16 port_;
  EntryGroupPtr group_;
  bool advertised_ = true;  // false while withdrawn on purpose
  ConnectionHandler incoming_;
  SignalConnection incomingSignal_;
  LifetimeToken alive_;
};

}  // namespace

std::unique_ptr<Listener> makeGioListener(std::shared_ptr<AvahiSession> session, std::string name, std::string type,
                                          GObjectPtr<GSocketService> service, guint16 port) {
  return std::make_unique<GioListener>(std::move(session), std::move(name), std::move(type), std::move(service),
                                       port);
}

}  // namespace tembrix::lan
