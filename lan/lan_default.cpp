// The default LAN: the real platform (Avahi on the GLib main loop, GIO sockets).
#include <memory>

#include "lan/avahi_gio_platform.h"
#include "lan/lan.h"

namespace tembrix {

LAN::LAN() : LAN(std::make_shared<lan::AvahiGioPlatform>()) {}

}  // namespace tembrix
