// The platform parts that LAN relies on, as small abstract
// interfaces: a listener with an advertised service, a service browser, and a
// connection. The real ones are Avahi and GIO (lan/avahi_gio_platform.h);
// tests put in-memory stand-ins in their place.
//
// Rules every implementation follows (the LAN state machine relies on them):
// - Every handler runs on the main thread, from the main loop, never inside
//   the call that armed it (start, receive, cancel).
// - Destroying an object stops it at once and silently: none of its handlers
//   runs afterwards. An object may be destroyed from inside its own handler;
//   the implementation does not touch itself after a handler returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tembrix::lan {

enum class State { ready, failed, cancelled, other };

// One service found by a browser: one entry per (name, type, domain), however
// many interfaces and protocols report it.
struct ServiceResult {
  std::string name;
  std::string type;
  std::string domain;
  bool operator==(const ServiceResult&) const = default;
};

class Connection {
 public:
  using StateHandler = std::function<void(State state, const std::string& error)>;
  // bytes (possibly empty), the peer has ended its sending side, an error text.
  using ReadHandler =
      std::function<void(std::string_view bytes, bool ended, const std::optional<std::string>& error)>;

  virtual ~Connection() = default;
  // Starts connecting (or, for an accepted connection, makes it ready) and
  // reports its states to `handler`.
  virtual void start(StateHandler handler) = 0;
  // Arms one read of between 1 and `maximum` bytes; `handler` runs once.
  virtual void receive(std::size_t maximum, ReadHandler handler) = 0;
  // Hands over bytes to be written; writes go out in call order, also when
  // the connection is not ready yet. Failures are not reported.
  virtual void send(std::string bytes) = 0;
  // Closes the connection; the platform later reports `cancelled`, and a
  // pending read completes with an error.
  virtual void cancel() = 0;
};

class Listener {
 public:
  using StateHandler = std::function<void(State state, const std::string& error)>;
  using ConnectionHandler = std::function<void(std::shared_ptr<Connection> incoming)>;

  virtual ~Listener() = default;
  // Starts listening and advertising; `state` hears `ready` once the service
  // runs and `failed` with a text when it fails; `incoming` hears every new
  // connection, not yet started.
  virtual void start(StateHandler state, ConnectionHandler incoming) = 0;
  // Withdraws the advertisement (false) or publishes it again (true, as it
  // starts); listening goes on either way. `state` hears `ready` again once
  // the advertisement is back.
  virtual void setAdvertised(bool advertised) = 0;
  virtual void cancel() = 0;
};

class Browser {
 public:
  using ResultsHandler = std::function<void(const std::vector<ServiceResult>& results)>;
  using StateHandler = std::function<void(State state, const std::string& error)>;

  virtual ~Browser() = default;
  // `results` hears the complete current result set after every change.
  virtual void start(ResultsHandler results, StateHandler state) = 0;
  virtual void cancel() = 0;
};

// Work handed to Platform::defer; destroying the handle before the work has
// run cancels it.
class Deferred {
 public:
  virtual ~Deferred() = default;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // A TCP listener on a port the system picks, advertised under `name` and
  // `type` in the default domain; nullptr when it cannot be made.
  virtual std::unique_ptr<Listener> makeListener(const std::string& name, std::string_view type) = 0;
  virtual std::unique_ptr<Browser> makeBrowser(std::string_view type) = 0;
  // A connection that resolves the service and reaches it when started.
  virtual std::shared_ptr<Connection> makeConnection(const ServiceResult& service) = 0;
  // The computer's display name, when the platform can give one.
  virtual std::optional<std::string> computerName() = 0;
  virtual long processId() = 0;
  // Runs `work` once from the main loop, in a later pass, after the sources
  // that keep the UI responsive (input, redrawing) have had their turn.
  virtual std::unique_ptr<Deferred> defer(std::function<void()> work) = 0;
  // A monotonic clock, in microseconds.
  virtual std::int64_t now() = 0;
};

}  // namespace tembrix::lan
