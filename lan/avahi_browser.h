// A LAN browser: an Avahi service browser, one result per (name, type, domain) in the order first seen.
// Internal to the real LAN platform (avahi_gio_platform.cpp).
#pragma once

#include <memory>
#include <string>

#include "lan/avahi_session.h"
#include "lan/platform.h"

namespace tembrix::lan {

std::unique_ptr<Browser> makeAvahiBrowser(std::shared_ptr<AvahiSession> session, std::string type);

}  // namespace tembrix::lan
