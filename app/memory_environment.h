// Environment variables, set before GTK and WebKit start, that leave out of
// the app's processes what the game page never uses.
//
// The page draws in software (hardware acceleration policy NEVER, see
// game/web_engine.cpp), so the app's own process never draws with OpenGL.
// Left alone it still loads Mesa's driver, and LLVM with it, some 13 MB of
// private memory: GTK probes GLX as it opens the X display, and WebKit opens
// an EGL display to find the GPU's render node and to check its DMA-BUF
// renderer. WebKit's web process still opens its own EGL display, which it
// needs.
//
// The page's scripts are small games: JavaScriptCore's interpreter runs them
// fast enough (the computer's Connect Four move takes tens of milliseconds),
// and without the JIT compilers the web process holds some 8 MB less.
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
std::vector<EnvironmentSetting> memorySavingEnvironment(const std::function<const char*(const char*)>& lookup);

}  // namespace tembrix
