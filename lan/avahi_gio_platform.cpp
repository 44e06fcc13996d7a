/*
 * Builds the LAN objects around one shared AvahiSession and answers for the computer's name, the
 * process and the clock. The session is created with the platform, but its client waits for the
 * first ensure(). Each object made here is handed session_ as a shared pointer, so the session can
 * outlive the platform.
 */
#include "lan/avahi_gio_platform.h"

#include <gio/gio.h>
#include <unistd.h>

#include <fstream>
#include <utility>

#include "common/glib_callbacks.h"
#include "lan/avahi_browser.h"
#include "lan/avahi_session.h"
#include "lan/gio_connection.h"
#include "lan/gio_listener.h"

namespace tembrix::lan {

namespace {

class IdleWork : public Deferred {
 public:
  explicit IdleWork(std::function<void()> work)
      : source_(addIdle([this, work = std::move(work)] {
          // Returning G_SOURCE_REMOVE ends the source, so the handle gives up its id first;
          // otherwise it would still hold the id while the work destroys it.
          source_.forget();
          // The work may destroy this handle: nothing of it is touched afterwards.
          work();
          return G_SOURCE_REMOVE;
        })) {}

 private:
  SourceId source_;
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
  // The system picks a free port; 0 means that none could be opened, and the caller gets null
  // instead of a listener.
  const guint16 port = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service.get()), nullptr, &error);
  GErrorPtr errorOwner(error);
  if (port == 0) return nullptr;
  // A new GSocketService is already active and would accept peers too early; the port stays bound
  // while it is stopped.
  g_socket_service_stop(service.get());  // started by start()
  return makeGioListener(session_, name, std::string(type), std::move(service), port);
}

std::unique_ptr<Browser> AvahiGioPlatform::makeBrowser(std::string_view type) {
  return makeAvahiBrowser(session_, std::string(type));
}

std::shared_ptr<Connection> AvahiGioPlatform::makeConnection(const ServiceResult& service) {
  return serviceConnection(session_, service);
}

std::optional<std::string> AvahiGioPlatform::computerName() {
  if (options_.computerName) return options_.computerName;
  return systemComputerName();
}

std::unique_ptr<Deferred> AvahiGioPlatform::defer(std::function<void()> work) {
  return std::make_unique<IdleWork>(std::move(work));
}

// Microseconds from a clock that does not jump when the system time is set; only differences have
// a meaning.
std::int64_t AvahiGioPlatform::now() { return g_get_monotonic_time(); }

long AvahiGioPlatform::processId() { return options_.processId ? *options_.processId : static_cast<long>(getpid()); }

std::optional<std::string> systemComputerName() {
  // machine-info is a shell-style assignment list; the value may be quoted.
  std::ifstream file("/etc/machine-info");
  std::string line;
  // If the file cannot be opened, the loop ends at once and the host name is used.
  while (std::getline(file, line)) {
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    // PRETTY_HOSTNAME="Living Room" gives Living Room; with unbalanced quotes the call returns
    // null and the value stays as written.
    gchar* unquoted = g_shell_unquote(value.c_str(), nullptr);
    if (unquoted) {
      value = unquoted;
      g_free(unquoted);
    }
    // An empty value or invalid UTF-8 is passed over, and the search goes on with the later lines.
    if (!value.empty() && g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) return value;
  }
  const char* host = g_get_host_name();
  if (host && *host) return std::string(host);
  return std::nullopt;
}

}  // namespace tembrix::lan
