// Which addresses are web addresses that may be fetched or handed to the browser.
#pragma once

#include <string_view>

namespace tembrix {

// True for an absolute http or https address with a host. Anything else
// (another scheme, a relative or malformed address) is refused, so a feed
// or the page cannot make the desktop open a file, a script or another app.
bool isWebAddress(std::string_view address);

}  // namespace tembrix
