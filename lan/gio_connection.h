// A LAN connection over a GIO socket: accepted, or resolved with Avahi and connected.
// Internal to the real LAN platform (avahi_gio_platform.cpp).
#pragma once

#include <gio/gio.h>

#include <memory>

#include "common/glib_ptr.h"
#include "lan/avahi_session.h"
#include "lan/platform.h"

namespace tembrix::lan {

// A connection a listener accepted, with the link's TCP options set.
std::shared_ptr<Connection> acceptedConnection(GObjectPtr<GSocketConnection> connection);
// A connection to an advertised service, resolved when started.
std::shared_ptr<Connection> serviceConnection(std::shared_ptr<AvahiSession> session, ServiceResult target);

}  // namespace tembrix::lan
