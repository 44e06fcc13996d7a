#include "lan/gio_connection.h"

#include <avahi-client/lookup.h>
#include <avahi-common/error.h>

#include <chrono>
#include <optional>
#include <utility>

#include "common/glib_callbacks.h"
#include "lan/avahi_attachment.h"
#include "lan/link_options.h"

namespace tembrix::lan {

namespace {

using ServiceResolverPtr = std::unique_ptr<AvahiServiceResolver, FreeWith<avahi_service_resolver_free>>;

// The link's TCP options (lan/link_options.h) on a connected socket.
void setLinkOptions(GSocketConnection* connection) {
  GSocket* socket = g_socket_connection_get_socket(connection);
  if (g_socket_get_family(socket) == G_SOCKET_FAMILY_IPV4 ||
      g_socket_get_family(socket) == G_SOCKET_FAMILY_IPV6) {
    applyLinkOptions(g_socket_get_fd(socket));
  }
}

class GioConnection : public Connection {
 public:
  // An accepted connection.
  explicit GioConnection(GObjectPtr<GSocketConnection> connection)
      : attachment_(nullptr), conn_(std::move(connection)) {
    setLinkOptions(conn_.get());
  }
  // A connection to an advertised service, resolved when started.
  GioConnection(std::shared_ptr<AvahiSession> session, ServiceResult target)
      : attachment_(std::move(session)), target_(std::move(target)) {}

  ~GioConnection() override {
    // The token ends first, so notices already posted find their object gone. Unlike cancel(),
    // destruction reports nothing.
    alive_.end();
    shutDown();
  }
  GioConnection(const GioConnection&) = delete;
  GioConnection& operator=(const GioConnection&) = delete;

  void start(StateHandler handler) override {
    state_ = std::move(handler);
    if (closed_) return;
    if (conn_) {
      report(State::ready, {});
      return;
    }
    // The daemon matters only until the address is known. If it comes up while waiting_ is set,
    // the postponed resolve() runs; if it goes away with a resolver open, the connection fails.
    attachment_.follow([this](bool running, const std::string& text) {
      if (running && waiting_) {
        waiting_ = false;
        resolve();
      } else if (!running && resolver_) {
        resolver_.reset();
        fail(text.empty() ? attachment_.session().downText() : text);
      }
    });
    // Called after follow(), because resolve() may only set waiting_ and leave the rest to that
    // callback.
    resolve();
  }

  void receive(std::size_t maximum, ReadHandler handler) override {
    read_ = std::move(handler);
    // A read of zero bytes returns 0, which onReadable() would take for the end of the stream, so
    // a maximum of 0 becomes 1.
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
    // With a write source armed the socket is full, and flush() runs by itself when there is room;
    // the new bytes wait in the queue behind the old ones.
    if (conn_ && connected_ && !writeSource_) flush();
  }

  void cancel() override {
    if (closed_) return;
    shutDown();
    report(State::cancelled, {});
    if (read_) failRead();
  }

 private:
  // Used by cancel() and the destructor, so it can run twice on one object and each step must bear
  // repeating. Bytes left in out_ are dropped; only those already written to the socket can still
  // go out.
  void shutDown() {
    closed_ = true;
    readSource_.reset();
    writeSource_.reset();
    windowCheck_.reset();
    // Ends a connect still under way; its callback then sees a cancelled error and leaves `this`
    // alone.
    calls_.cancelAll();
    resolver_.reset();
    attachment_.stop();
    if (conn_) g_io_stream_close(G_IO_STREAM(conn_.get()), nullptr, nullptr);
    out_.clear();
    outOff_ = 0;
  }

  void report(State state, std::string text) {
    post(alive_.watch(), [this, state, text = std::move(text)] {
      if (state == State::ready) {
        // Set here and not when conn_ is filled, so no read or write starts before this notice
        // runs. Bytes queued earlier are flushed first, which keeps them ahead of anything the
        // handler sends.
        connected_ = true;
        if (read_ && !readSource_) armRead();
        if (!out_.empty() && !writeSource_) flush();
      }
      // A copy, since the handler may destroy this connection, and state_ with it, while it runs.
      auto handler = state_;
      if (handler) handler(state, text);
    });
  }

  void fail(std::string text) {
    attachment_.stop();
    closed_ = true;
    report(State::failed, std::move(text));
  }

  void failRead() {
    post(alive_.watch(), [this] {
      auto handler = std::move(read_);
      read_ = nullptr;
      if (handler) handler({}, false, std::string("Connection closed"));
    });
  }

  // IPv4 first; when that finds nothing, any protocol (an IPv6 link-local
  // address is then used with the scope of its interface).
  void resolve() {
    AvahiClient* client = attachment_.session().running();
    if (!client) {
      if (attachment_.session().down()) {
        fail(attachment_.session().downText());
      } else {
        waiting_ = true;  // the daemon is registering; resolve once it runs
      }
      return;
    }
    resolver_.reset(avahi_service_resolver_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, target_.name.c_str(),
                                               target_.type.c_str(), target_.domain.c_str(),
                                               ipv4Tried_ ? AVAHI_PROTO_UNSPEC : AVAHI_PROTO_INET,
                                               static_cast<AvahiLookupFlags>(0), &GioConnection::onResolved, this));
    if (!resolver_) fail(clientErrorText(client));
  }

  static void onResolved(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event,
                         const char*, const char*, const char*, const char*, const AvahiAddress* address,
                         uint16_t port, AvahiStringList*, AvahiLookupResultFlags, void* data) {
    auto* self = static_cast<GioConnection*>(data);
    // Read before the reset below, which frees the resolver that leads to the client.
    const std::string error =
        event == AVAHI_RESOLVER_FOUND ? std::string() : clientErrorText(avahi_service_resolver_get_client(resolver));
    self->resolver_.reset();  // the resolver reporting
    if (event != AVAHI_RESOLVER_FOUND) {
      if (!self->ipv4Tried_) {
        // The flag stays true, so the second lookup asks for any protocol and its failure is
        // final: two lookups at most.
        self->ipv4Tried_ = true;
        self->resolve();
      } else {
        self->fail(error);
      }
      return;
    }
    self->attachment_.stop();
    char text[AVAHI_ADDRESS_STR_MAX];
    avahi_address_snprint(text, sizeof text, address);
    auto inet = adopt(g_inet_address_new_from_string(text));
    if (!inet) {
      self->fail(avahi_strerror(AVAHI_ERR_INVALID_ADDRESS));
      return;
    }
    guint scope = 0;
    // A link-local address such as fe80::1 can exist on every link, so the system needs the
    // interface too: found on interface 3, it gets scope 3. Other addresses keep 0, as does an
    // unspecified interface, which Avahi gives as -1 and the cast would turn into a huge number.
    if (address->proto == AVAHI_PROTO_INET6 && g_inet_address_get_is_link_local(inet.get()) && interface > 0) {
      scope = static_cast<guint>(interface);
    }
    auto socketAddress = adopt(G_SOCKET_ADDRESS(g_object_new(G_TYPE_INET_SOCKET_ADDRESS, "address", inet.get(),
                                                             "port", static_cast<guint>(port), "scope-id", scope,
                                                             nullptr)));
    self->connect(socketAddress.get());
  }

  void connect(GSocketAddress* address) {
    auto client = adopt(g_socket_client_new());
    // A host that is listed but unreachable (its computer asleep, or the
    // network down) would otherwise hold the join in the kernel's SYN
    // retries for two minutes: long past the time the host keeps a dropped
    // game, and the page could not try again once the network is back.
    g_socket_client_set_timeout(client.get(), connectTimeoutSeconds);
    g_socket_client_connect_async(
        client.get(), G_SOCKET_CONNECTABLE(address), calls_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
          GError* error = nullptr;
          GSocketConnection* connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, &error);
          GErrorPtr errorOwner(error);
          auto owned = adopt(connection);
          if (Cancellable::cancelled(error)) return;  // shut down, perhaps gone
          auto* self = static_cast<GioConnection*>(data);
          if (self->closed_) return;
          if (!connection) {
            self->fail(error ? error->message : "Connection failed");
            return;
          }
          // The client's timeout stays on the socket as an I/O timeout, which
          // would end a link that is only quiet: the link options take over.
          g_socket_set_timeout(g_socket_connection_get_socket(owned.get()), 0);
          self->conn_ = std::move(owned);
          setLinkOptions(self->conn_.get());
          self->report(State::ready, {});
        },
        this);
  }

  // A source of the stream's own kind, kept in a SourceId like the others.
  static guint attachSource(GSource* source, int priority, GSourceFunc callback, GioConnection* self) {
    g_source_set_priority(source, priority);
    g_source_set_callback(source, callback, self, nullptr);
    const guint id = g_source_attach(source, nullptr);
    g_source_unref(source);
    return id;
  }

  void armRead() {
    readSource_.reset();  // one read at a time
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(conn_.get()));
    // Below input and redrawing, like the passes that hand frames on: a
    // peer that keeps the socket full cannot hold a frame of the UI back.
    readSource_.reset(attachSource(g_pollable_input_stream_create_source(G_POLLABLE_INPUT_STREAM(in), nullptr),
                                   G_PRIORITY_DEFAULT_IDLE,
                                   G_SOURCE_FUNC(+[](GObject* stream, gpointer data) -> gboolean {
                                     return static_cast<GioConnection*>(data)->onReadable(stream);
                                   }),
                                   this));
  }

  gboolean onReadable(GObject* stream) {
    if (!buf_) buf_ = std::make_unique<char[]>(readMax_);
    GError* error = nullptr;
    const gssize n = g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(stream), buf_.get(), readMax_,
                                                              nullptr, &error);
    GErrorPtr errorOwner(error);
    // Readiness can prove false; the source then stays for the next wake-up and the handler is not
    // used up.
    if (n < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return G_SOURCE_CONTINUE;
    // The source removes itself when this returns; the handler may arm the
    // next read, or destroy this connection, so nothing of `this` is used
    // after it returns unless its token says it still exists.
    readSource_.forget();
    auto handler = std::move(read_);
    read_ = nullptr;
    // Held locally, so the view passed to the handler stays valid even if the handler destroys the
    // connection.
    auto buffer = std::move(buf_);
    const auto alive = alive_.watch();
    if (n > 0) {
      handler(std::string_view(buffer.get(), static_cast<std::size_t>(n)), false, std::nullopt);
    } else if (n == 0) {
      handler({}, true, std::nullopt);
    } else {
      handler({}, false, std::string(error->message));
    }
    if (alive) buf_ = std::move(buffer);
    return G_SOURCE_REMOVE;
  }

  // Writes until the queue is empty or the socket is full. With 100000 bytes queued and 60000
  // accepted before it would block, those 60000 are erased, the other 40000 move to the front with
  // outOff_ at 0, and a write source calls back when there is room. Another failure drops the
  // queue and makes later send() calls do nothing.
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
        writeSource_.reset(attachSource(g_pollable_output_stream_create_source(G_POLLABLE_OUTPUT_STREAM(out), nullptr),
                                        G_PRIORITY_DEFAULT, G_SOURCE_FUNC(+[](GObject*, gpointer data) -> gboolean {
                                          auto* self = static_cast<GioConnection*>(data);
                                          // Returning G_SOURCE_REMOVE removes this source, so its
                                          // id is forgotten before flush() may store a new one in
                                          // its place.
                                          self->writeSource_.forget();
                                          self->flush();
                                          return G_SOURCE_REMOVE;
                                        }),
                                        this));
        watchWindow();
        return;
      }
      // Send failures are not reported; the read side shows a broken link.
      writeBroken_ = true;
      break;
    }
    out_.clear();
    outOff_ = 0;
    if (windowCheck_) {
      windowCheck_.reset();
      updateUserTimeout(fd(), false);
    }
  }

  int fd() const { return g_socket_get_fd(g_socket_connection_get_socket(conn_.get())); }

  // While writes wait: the user timeout fits the peer's window (lan/link_options.h).
  void watchWindow() {
    updateUserTimeout(fd(), true);
    // A running timer is kept, not restarted: writes that block more often than the timer's
    // interval would otherwise put the check off again and again.
    if (windowCheck_) return;
    windowCheck_.reset(addTimeout(std::chrono::milliseconds(windowCheckMillis), [this] {
      updateUserTimeout(fd(), static_cast<bool>(writeSource_));
      return G_SOURCE_CONTINUE;
    }));
  }

  // Declared first and so destroyed last: Avahi objects such as resolver_ must not outlive the
  // session's client.
  AvahiAttachment attachment_;
  ServiceResult target_;
  GObjectPtr<GSocketConnection> conn_;
  Cancellable calls_;
  ServiceResolverPtr resolver_;
  bool ipv4Tried_ = false;
  bool waiting_ = false;
  bool connected_ = false;
  bool closed_ = false;
  bool writeBroken_ = false;
  StateHandler state_;
  ReadHandler read_;
  std::size_t readMax_ = 65536;
  std::unique_ptr<char[]> buf_;
  SourceId readSource_;
  SourceId writeSource_;
  SourceId windowCheck_;  // while writes wait
  std::string out_;
  std::size_t outOff_ = 0;
  LifetimeToken alive_;
};

}  // namespace

std::shared_ptr<Connection> acceptedConnection(GObjectPtr<GSocketConnection> connection) {
  return std::make_shared<GioConnection>(std::move(connection));
}

std::shared_ptr<Connection> serviceConnection(std::shared_ptr<AvahiSession> session, ServiceResult target) {
  return std::make_shared<GioConnection>(std::move(session), std::move(target));
}

}  // namespace tembrix::lan
