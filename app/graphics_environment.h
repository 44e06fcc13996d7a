// The game page draws in software (hardware acceleration policy NEVER, see
// game/web_engine.cpp), so the app's own process never draws with OpenGL.
// Left alone it still loads Mesa's driver, and LLVM with it, some 13 MB of
// private memory nothing uses: GTK probes GLX as it opens the X display, and
// WebKit opens an EGL display to find the GPU's render node and to check its
// DMA-BUF renderer. These variables, set before GTK starts, stop all three.
// WebKit's web process still opens its own EGL display; that one it needs.
//
// A variable the user has set keeps the user's value.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tembrix {

struct EnvironmentSetting {
  std::string name;
  std::string value;
};

// What to set, given how the environment reads now (`lookup` returns the
// value of a variable, or null when it is not set).
std::vector<EnvironmentSetting> softwareDrawingEnvironment(const std::function<const char*(const char*)>& lookup);

}  // namespace tembrix
