#include "lan/avahi_gio_platform.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-glib/glib-watch.h>
#include <gio/gio.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "common/glib_ptr.h"

namespace tembrix::lan {

namespace {

// Runs `job` from the main loop (never inside the caller), unless `token`
// has gone by then. This is how every handler is reached, so that none runs
// inside an Avahi callback or inside the call that armed it.
void post(const std::weak_ptr<char>& token, std::function<void()> job) {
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

std::string clientErrorText(AvahiClient* client) { return avahi_strerror(avahi_client_errno(client)); }

void destroySource(GSource*& source) {
  if (!source) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

void setNoDelay(GSocketConnection* connection) {
  GSocket* socket = g_socket_connection_get_socket(connection);
  if (g_socket_get_family(socket) == G_SOCKET_FAMILY_IPV4 ||
      g_socket_get_family(socket) == G_SOCKET_FAMILY_IPV6) {
    g_socket_set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
  }
}

}  // namespace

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

namespace {

// --- Connection -------------------------------------------------------------

class GioConnection : public Connection {
 public:
  // An accepted connection.
  explicit GioConnection(GObjectPtr<GSocketConnection> connection) : conn_(std::move(connection)) {
    setNoDelay(conn_.get());
  }
  // A connection to an advertised service, resolved when started.
  GioConnection(std::shared_ptr<AvahiSession> session, ServiceResult target)
      : session_(std::move(session)), target_(std::move(target)) {}

  ~GioConnection() override {
    token_.reset();
    shutDown();
  }

  void start(StateHandler handler) override {
    state_ = std::move(handler);
    if (closed_) return;
    if (conn_) {
      report(State::ready, {});
      return;
    }
    observer_ = session_->observe([this](bool running, const std::string& text) {
      if (running && waiting_) {
        waiting_ = false;
        resolve();
      } else if (!running && resolver_) {
        avahi_service_resolver_free(resolver_);
        resolver_ = nullptr;
        fail(text.empty() ? session_->downText() : text);
      }
    });
    session_->ensure();
    resolve();
  }

  void receive(std::size_t maximum, ReadHandler handler) override {
    read_ = std::move(handler);
    readMax_ = maximum == 0 ? 1 : maximum;
    if (closed_) {
      failRead();
      return;
    }
    if (conn_ && connected_) armRead();
  }

  void send(std::string bytes) override {
    if (closed_ || writeBroken_) return;
    if (out_.empty()) {
      out_ = std::move(bytes);
    } else {
      out_ += bytes;
    }
    if (conn_ && connected_ && !writeSource_) flush();
  }

  void cancel() override {
    if (closed_) return;
    shutDown();
    report(State::cancelled, {});
    if (read_) failRead();
  }

 private:
  void shutDown() {
    closed_ = true;
    destroySource(readSource_);
    destroySource(writeSource_);
    g_cancellable_cancel(cancellable_.get());
    if (resolver_) {
      avahi_service_resolver_free(resolver_);
      resolver_ = nullptr;
    }
    if (observer_) {
      session_->unobserve(observer_);
      observer_ = 0;
    }
    if (conn_) g_io_stream_close(G_IO_STREAM(conn_.get()), nullptr, nullptr);
    out_.clear();
    outOff_ = 0;
  }

  void report(State state, std::string text) {
    post(token_, [this, state, text = std::move(text)] {
      if (state == State::ready) {
        connected_ = true;
        if (read_ && !readSource_) armRead();
        if (!out_.empty() && !writeSource_) flush();
      }
      auto handler = state_;
      if (handler) handler(state, text);
    });
  }

  void fail(std::string text) {
    if (observer_) {
      session_->unobserve(observer_);
      observer_ = 0;
    }
    closed_ = true;
    report(State::failed, std::move(text));
  }

  void failRead() {
    post(token_, [this] {
      auto handler = std::move(read_);
      read_ = nullptr;
      if (handler) handler({}, false, std::string("Connection closed"));
    });
  }

  // IPv4 first; when that finds nothing, any protocol (an IPv6 link-local
  // address is then used with the scope of its interface).
  void resolve() {
    AvahiClient* client = session_->running();
    if (!client) {
      if (session_->down()) {
        fail(session_->downText());
      } else {
        waiting_ = true;  // the daemon is registering; resolve once it runs
      }
      return;
    }
    resolver_ = avahi_service_resolver_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, target_.name.c_str(),
                                           target_.type.c_str(), target_.domain.c_str(),
                                           ipv4Tried_ ? AVAHI_PROTO_UNSPEC : AVAHI_PROTO_INET,
                                           static_cast<AvahiLookupFlags>(0), &GioConnection::onResolved, this);
    if (!resolver_) fail(clientErrorText(client));
  }

  static void onResolved(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event,
                         const char*, const char*, const char*, const char*, const AvahiAddress* address,
                         uint16_t port, AvahiStringList*, AvahiLookupResultFlags, void* data) {
    auto* self = static_cast<GioConnection*>(data);
    const std::string error =
        event == AVAHI_RESOLVER_FOUND ? std::string() : clientErrorText(avahi_service_resolver_get_client(resolver));
    avahi_service_resolver_free(resolver);
    self->resolver_ = nullptr;
    if (event != AVAHI_RESOLVER_FOUND) {
      if (!self->ipv4Tried_) {
        self->ipv4Tried_ = true;
        self->resolve();
      } else {
        self->fail(error);
      }
      return;
    }
    if (self->observer_) {
      self->session_->unobserve(self->observer_);
      self->observer_ = 0;
    }
    char text[AVAHI_ADDRESS_STR_MAX];
    avahi_address_snprint(text, sizeof text, address);
    auto inet = adopt(g_inet_address_new_from_string(text));
    if (!inet) {
      self->fail(avahi_strerror(AVAHI_ERR_INVALID_ADDRESS));
      return;
    }
    guint scope = 0;
    if (address->proto == AVAHI_PROTO_INET6 && g_inet_address_get_is_link_local(inet.get()) && interface > 0) {
      scope = static_cast<guint>(interface);
    }
    auto socketAddress = adopt(G_SOCKET_ADDRESS(g_object_new(G_TYPE_INET_SOCKET_ADDRESS, "address", inet.get(),
                                                             "port", static_cast<guint>(port), "scope-id", scope,
                                                             nullptr)));
    self->connect(socketAddress.get());
  }

  void connect(GSocketAddress* address) {
    struct Pending {
      std::weak_ptr<char> token;
      GioConnection* self;
    };
    auto client = adopt(g_socket_client_new());
    g_socket_client_connect_async(
        client.get(), G_SOCKET_CONNECTABLE(address), cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          GSocketConnection* connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, &error);
          GErrorPtr errorOwner(error);
          auto owned = adopt(connection);
          auto alive = pending->token.lock();
          if (!alive) return;
          GioConnection* self = pending->self;
          if (self->closed_) return;
          if (!connection) {
            self->fail(error ? error->message : "Connection failed");
            return;
          }
          self->conn_ = std::move(owned);
          setNoDelay(self->conn_.get());
          self->report(State::ready, {});
        },
        new Pending{token_, this});
  }

  void armRead() {
    destroySource(readSource_);  // one read at a time
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(conn_.get()));
    readSource_ = g_pollable_input_stream_create_source(G_POLLABLE_INPUT_STREAM(in), nullptr);
    g_source_set_callback(readSource_, G_SOURCE_FUNC(+[](GObject* stream, gpointer data) -> gboolean {
                            return static_cast<GioConnection*>(data)->onReadable(stream);
                          }),
                          this, nullptr);
    g_source_attach(readSource_, nullptr);
  }

  gboolean onReadable(GObject* stream) {
    if (!buf_) buf_ = std::make_unique<char[]>(readMax_);
    GError* error = nullptr;
    const gssize n = g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(stream), buf_.get(), readMax_,
                                                              nullptr, &error);
    GErrorPtr errorOwner(error);
    if (n < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return G_SOURCE_CONTINUE;
    // The source removes itself when this returns; the handler may arm the
    // next read, or destroy this connection, so nothing of `this` is used
    // after it returns unless the token says it still exists.
    g_source_unref(readSource_);
    readSource_ = nullptr;
    auto handler = std::move(read_);
    read_ = nullptr;
    auto buffer = std::move(buf_);
    std::weak_ptr<char> token = token_;
    if (n > 0) {
      handler(std::string_view(buffer.get(), static_cast<std::size_t>(n)), false, std::nullopt);
    } else if (n == 0) {
      handler({}, true, std::nullopt);
    } else {
      handler({}, false, std::string(error->message));
    }
    if (token.lock()) buf_ = std::move(buffer);
    return G_SOURCE_REMOVE;
  }

  void flush() {
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(conn_.get()));
    while (outOff_ < out_.size()) {
      GError* error = nullptr;
      const gssize n = g_pollable_output_stream_write_nonblocking(
          G_POLLABLE_OUTPUT_STREAM(out), out_.data() + outOff_, out_.size() - outOff_, nullptr, &error);
      GErrorPtr errorOwner(error);
      if (n > 0) {
        outOff_ += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
        out_.erase(0, outOff_);
        outOff_ = 0;
        writeSource_ = g_pollable_output_stream_create_source(G_POLLABLE_OUTPUT_STREAM(out), nullptr);
        g_source_set_callback(writeSource_, G_SOURCE_FUNC(+[](GObject*, gpointer data) -> gboolean {
                                auto* self = static_cast<GioConnection*>(data);
                                g_source_unref(self->writeSource_);
                                self->writeSource_ = nullptr;
                                self->flush();
                                return G_SOURCE_REMOVE;
                              }),
                              this, nullptr);
        g_source_attach(writeSource_, nullptr);
        return;
      }
      // Send failures are not reported; the read side shows a broken link.
      writeBroken_ = true;
      break;
    }
    out_.clear();
    outOff_ = 0;
  }

  std::shared_ptr<AvahiSession> session_;
  ServiceResult target_;
  GObjectPtr<GSocketConnection> conn_;
  GObjectPtr<GCancellable> cancellable_ = adopt(g_cancellable_new());
  AvahiServiceResolver* resolver_ = nullptr;
  std::size_t observer_ = 0;
  bool ipv4Tried_ = false;
  bool waiting_ = false;
  bool connected_ = false;
  bool closed_ = false;
  bool writeBroken_ = false;
  StateHandler state_;
  ReadHandler read_;
  std::size_t readMax_ = 65536;
  std::unique_ptr<char[]> buf_;
  GSource* readSource_ = nullptr;
  GSource* writeSource_ = nullptr;
  std::string out_;
  std::size_t outOff_ = 0;
  std::shared_ptr<char> token_ = std::make_shared<char>();
};

// --- Listener ---------------------------------------------------------------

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
      if (!attempted_) advertise(client);
    } else if (session_->down() && !reportedDown_) {
      reportedDown_ = true;
      report(State::failed, session_->downText());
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
      if (!attempted_) advertise(session_->running());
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
  bool reportedDown_ = false;
  StateHandler state_;
  ConnectionHandler incoming_;
  SignalConnection incomingSignal_;
  std::shared_ptr<char> token_ = std::make_shared<char>();
};

// --- Browser ----------------------------------------------------------------

class AvahiBrowser : public Browser {
 public:
  AvahiBrowser(std::shared_ptr<AvahiSession> session, std::string type)
      : session_(std::move(session)), type_(std::move(type)) {}
  ~AvahiBrowser() override {
    token_.reset();
    stop();
  }

  void start(ResultsHandler results, StateHandler state) override {
    results_ = std::move(results);
    state_ = std::move(state);
    observer_ = session_->observe([this](bool running, const std::string& text) { onSession(running, text); });
    session_->ensure();
    if (AvahiClient* client = session_->running()) {
      if (!attempted_) browse(client);
    } else if (session_->down() && !reportedDown_) {
      reportedDown_ = true;
      report(State::failed, session_->downText());
    }
  }

  void cancel() override { stop(); }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;

  void stop() {
    if (browser_) {
      avahi_service_browser_free(browser_);
      browser_ = nullptr;
    }
    if (observer_) {
      session_->unobserve(observer_);
      observer_ = 0;
    }
  }

  void onSession(bool running, const std::string& text) {
    if (running) {
      reportedDown_ = false;
      if (!attempted_) browse(session_->running());
      return;
    }
    attempted_ = false;
    if (browser_) {
      avahi_service_browser_free(browser_);
      browser_ = nullptr;
    }
    // A new browser finds the services again from scratch.
    instances_.clear();
    order_.clear();
    if (!text.empty() && !reportedDown_) {
      reportedDown_ = true;
      report(State::failed, text);
    }
  }

  void browse(AvahiClient* client) {
    attempted_ = true;
    browser_ = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.c_str(), nullptr,
                                         static_cast<AvahiLookupFlags>(0), &AvahiBrowser::onEvent, this);
    if (!browser_) report(State::failed, clientErrorText(client));
  }

  static void onEvent(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                      AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                      AvahiLookupResultFlags, void* data) {
    auto* self = static_cast<AvahiBrowser*>(data);
    switch (event) {
      case AVAHI_BROWSER_NEW: {
        Key key{name, type, domain};
        auto& seen = self->instances_[key];
        const bool fresh = seen.empty();
        seen.emplace(interface, protocol);
        if (fresh) {
          self->order_.push_back(key);
          self->reportResults();
        }
        break;
      }
      case AVAHI_BROWSER_REMOVE: {
        Key key{name, type, domain};
        auto found = self->instances_.find(key);
        if (found == self->instances_.end()) break;
        found->second.erase({interface, protocol});
        if (found->second.empty()) {
          self->instances_.erase(found);
          std::erase(self->order_, key);
          self->reportResults();
        }
        break;
      }
      case AVAHI_BROWSER_FAILURE:
        self->report(State::failed, clientErrorText(avahi_service_browser_get_client(browser)));
        break;
      default:
        break;
    }
  }

  void reportResults() {
    std::vector<ServiceResult> results;
    results.reserve(order_.size());
    for (const auto& [name, type, domain] : order_) results.push_back({name, type, domain});
    post(token_, [this, results = std::move(results)] {
      auto handler = results_;
      if (handler) handler(results);
    });
  }

  void report(State state, std::string text) {
    post(token_, [this, state, text = std::move(text)] {
      auto handler = state_;
      if (handler) handler(state, text);
    });
  }

  std::shared_ptr<AvahiSession> session_;
  std::string type_;
  AvahiServiceBrowser* browser_ = nullptr;
  std::size_t observer_ = 0;
  bool attempted_ = false;
  bool reportedDown_ = false;
  std::map<Key, std::set<std::pair<AvahiIfIndex, AvahiProtocol>>> instances_;
  std::vector<Key> order_;
  ResultsHandler results_;
  StateHandler state_;
  std::shared_ptr<char> token_ = std::make_shared<char>();
};

}  // namespace

// --- Platform ---------------------------------------------------------------

AvahiGioPlatform::AvahiGioPlatform() : AvahiGioPlatform(Options{}) {}
AvahiGioPlatform::AvahiGioPlatform(Options options)
    : options_(std::move(options)), session_(std::make_shared<AvahiSession>()) {}
AvahiGioPlatform::~AvahiGioPlatform() = default;

std::unique_ptr<Listener> AvahiGioPlatform::makeListener(const std::string& name, std::string_view type) {
  auto service = adopt(g_socket_service_new());
  GError* error = nullptr;
  const guint16 port = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service.get()), nullptr, &error);
  GErrorPtr errorOwner(error);
  if (port == 0) return nullptr;
  g_socket_service_stop(service.get());  // started by start()
  return std::make_unique<GioListener>(session_, name, std::string(type), std::move(service), port);
}

std::unique_ptr<Browser> AvahiGioPlatform::makeBrowser(std::string_view type) {
  return std::make_unique<AvahiBrowser>(session_, std::string(type));
}

std::shared_ptr<Connection> AvahiGioPlatform::makeConnection(const ServiceResult& service) {
  return std::make_shared<GioConnection>(session_, service);
}

std::optional<std::string> AvahiGioPlatform::computerName() {
  if (options_.computerName) return options_.computerName;
  return systemComputerName();
}

long AvahiGioPlatform::processId() { return options_.processId ? *options_.processId : static_cast<long>(getpid()); }

std::optional<std::string> systemComputerName() {
  // machine-info is a shell-style assignment list; the value may be quoted.
  std::ifstream file("/etc/machine-info");
  std::string line;
  while (std::getline(file, line)) {
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    gchar* unquoted = g_shell_unquote(value.c_str(), nullptr);
    if (unquoted) {
      value = unquoted;
      g_free(unquoted);
    }
    if (!value.empty() && g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) return value;
  }
  const char* host = g_get_host_name();
  if (host && *host) return std::string(host);
  return std::nullopt;
}

}  // namespace tembrix::lan
