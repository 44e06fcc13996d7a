// The real LAN platform: an Avahi client on the GLib default main context
// (avahi-glib) for advertising, browsing and resolving, and GIO sockets for
// the listener and the connection.
//
// The Avahi client is made on first use with AVAHI_CLIENT_NO_FAIL. While the
// daemon is not running, a listener or browser reports `failed` with Avahi's
// text ("Daemon not running") once, and waits; when the daemon stops, the
// client is freed and made anew, and listeners and browsers register again
// as soon as it runs (a listener then reports `ready` again).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lan/platform.h"

namespace tembrix::lan {

class AvahiSession;

class AvahiGioPlatform : public Platform {
 public:
  // Overrides of what the platform reports about the computer (tests run
  // several LAN objects in one process under different names).
  struct Options {
    std::optional<std::string> computerName;
    std::optional<long> processId;
  };
  AvahiGioPlatform();
  explicit AvahiGioPlatform(Options options);
  ~AvahiGioPlatform() override;

  std::unique_ptr<Listener> makeListener(const std::string& name, std::string_view type) override;
  std::unique_ptr<Browser> makeBrowser(std::string_view type) override;
  std::shared_ptr<Connection> makeConnection(const ServiceResult& service) override;
  std::optional<std::string> computerName() override;
  long processId() override;
  // An idle source at G_PRIORITY_DEFAULT_IDLE: below input, resizing and
  // redrawing.
  std::unique_ptr<Deferred> defer(std::function<void()> work) override;
  std::int64_t now() override;

 private:
  Options options_;
  std::shared_ptr<AvahiSession> session_;
};

// The computer's display name: PRETTY_HOSTNAME from /etc/machine-info, else
// the host name; nullopt when neither is known.
std::optional<std::string> systemComputerName();

}  // namespace tembrix::lan
