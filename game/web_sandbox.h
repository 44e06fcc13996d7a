// The web process's sandbox: WebKit runs it inside bubblewrap, where it sees
// the game page's folder (read only) and what WebKit itself needs, and no
// other file of the user.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>

namespace tembrix {

// Must run before `context` makes its first web process.
void confineWebProcesses(WebKitWebContext* context, const std::optional<std::filesystem::path>& pageFolder);

}  // namespace tembrix
