// Opens an address with the user's default handler (a browser for web links),
// through GIO: no shell is involved. The outcome is not reported.
#pragma once

#include <string>

namespace tembrix {

void openWithDefaultHandler(const std::string& uri);

// Leaves this environment variable out of what the opened program inherits:
// for variables the app sets to tune its own process.
void keepFromLaunchedPrograms(const std::string& name);

}  // namespace tembrix
