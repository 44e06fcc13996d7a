// Opens an address with the user's default handler (a browser for web links),
// through GIO: no shell is involved. The outcome is not reported.
#pragma once

#include <string>

namespace tembrix {

void openWithDefaultHandler(const std::string& uri);

}  // namespace tembrix
