// Reads the interface names a Wayland compositor advertises, with a
// connection of its own that is closed again before GTK starts.
#pragma once

#include <string>
#include <vector>

namespace tembrix {

// Empty when WAYLAND_DISPLAY names no display that answers.
std::vector<std::string> waylandGlobals();

}  // namespace tembrix
