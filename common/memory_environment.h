// A WebKit workaround: game/webkit_workarounds.h says why and when it can go.
// Environment variables, set before GTK and WebKit start, that leave out of
// the app's processes what the game page never uses.
//
// The page draws in software (hardware acceleration policy NEVER, see
// game/web_engine.cpp), so the app's own process never draws with OpenGL.
// Left alone it still loads Mesa's driver, and LLVM with it, some 13 MB of
// private memory: GTK probes GLX as it opens the X display, and WebKit opens
// an EGL display to find the GPU's render node and to check its DMA-BUF
// renderer. WebKit's web process still opens its own EGL display, which it
// needs, on the simplest of Mesa's software drivers.
//
// The page's scripts are small games: JavaScriptCore's interpreter runs them
// fast enough (the computer's Connect Four move takes tens of milliseconds),
// and without the JIT compilers the web process holds some 8 MB less.
//
// For a page this small, WebKit's and GLib's own allocators set more memory
// aside than glibc's malloc does with few arenas.
//
// A variable the user has set keeps the user's value. Programs the app opens
// (the browser) get the environment without the ones the app set.
//
// TEMBRIX_MEMORY_SAVING_LEAVE_OUT names variables the app then leaves as they
// are, separated by commas, or "all": what each one costs in speed can be
// measured against the app as shipped (bench/app/frame_bench.py). Unset, the
// app sets them all.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tembrix {

struct EnvironmentSetting {
  std::string name;
  std::string value;
};

inline constexpr const char* kLeaveOutVariable = "TEMBRIX_MEMORY_SAVING_LEAVE_OUT";

using EnvironmentLookup = std::function<const char*(const char*)>;

// What to set, given how the environment reads now (`lookup` returns the
// value of a variable, or null when it is not set).
std::vector<EnvironmentSetting> memorySavingEnvironment(const EnvironmentLookup& lookup);

// Which of those variables hold the app's own value now, to be left out of
// what an opened program inherits. Told apart by value, so it needs no
// record of what was set (the same value set by the user goes too).
std::vector<std::string> memorySavingVariablesInEffect(const EnvironmentLookup& lookup);

}  // namespace tembrix
