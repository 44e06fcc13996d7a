// A LAN listener: a GIO socket service on a port the system picks, advertised with an Avahi entry group.
// Internal to the real LAN platform (avahi_gio_platform.cpp).
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "common/glib_ptr.h"
#include "lan/avahi_session.h"
#include "lan/platform.h"

namespace tembrix::lan {

// `service` listens on `port` (stopped until the listener starts).
std::unique_ptr<Listener> makeGioListener(std::shared_ptr<AvahiSession> session, std::string name, std::string type,
                                          GObjectPtr<GSocketService> service, guint16 port);

}  // namespace tembrix::lan
