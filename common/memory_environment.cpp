#include "common/memory_environment.h"

#include <algorithm>

namespace tembrix {
namespace {

const EnvironmentSetting kMemorySaving[] = {
    // GTK 3 gives up GLX, which it probes for its visuals at start.
    {"GDK_GL", "disable"},
    // A render node named here is one WebKit need not ask EGL for. No device
    // answers at /dev/null, so the web process draws without one, as it does
    // anyway in software; the sandbox has /dev/null already.
    {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null"},
    // The DMA-BUF renderer serves accelerated compositing only. On Wayland it
    // also left the page blank once the view had moved from the detached
    // window back into the layer-shell popup; the shared-memory path paints
    // after every move.
    {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
    // JavaScriptCore reads its options from JSC_ variables.
    {"JSC_useJIT", "0"},
    // The page has no WebAssembly (its content policy would refuse to compile
    // any); without it JavaScriptCore reads some 1 MB less of its library in.
    {"JSC_useWasm", "0"},
    // The web process still opens an EGL display, on Mesa's software driver,
    // though it never draws with it. Mesa's simpler one of the two sets up
    // without LLVM's code generator and starts no drawing threads: some 1 MB
    // less of LLVM's pages in memory, and on a machine with more cores one
    // idle thread less for each.
    {"GALLIUM_DRIVER", "softpipe"},
    // WebKit's own allocator keeps pages apart for each size and type of
    // object, and on a page this small many stay part-used: glibc's malloc
    // holds the same objects in some 1 MB less in the web process. WebKit
    // reads this variable as its switch to the system allocator. That also
    // leaves out its Gigacage, a fence around typed arrays against exploits
    // of JIT-compiled code from untrusted pages; the app shows its own page
    // only, without the JIT.
    {"Malloc", "1"},
    // glibc gives each thread that allocates an arena of its own, which
    // keeps its free memory apart; WebKit's processes run a dozen threads,
    // but only the main thread allocates much, so one arena serves them all.
    {"MALLOC_ARENA_MAX", "1"},
    // GLib's slice allocator keeps magazines of free blocks for each thread
    // and size; GLib 2.76 and later give slices to malloc anyway.
    {"G_SLICE", "always-malloc"},
};

// Whether `list` (names separated by commas, or "all") names this variable.
bool leftOut(const char* list, const std::string& name) {
  if (!list) return false;
  const std::string names = list;
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t end = std::min(names.find(',', start), names.size());
    const std::string item = names.substr(start, end - start);
    if (item == "all" || item == name) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::vector<EnvironmentSetting> memorySavingEnvironment(const EnvironmentLookup& lookup) {
  const char* leaveOut = lookup(kLeaveOutVariable);
  std::vector<EnvironmentSetting> settings;
  for (const EnvironmentSetting& setting : kMemorySaving) {
    if (!lookup(setting.name.c_str()) && !leftOut(leaveOut, setting.name)) settings.push_back(setting);
  }
  return settings;
}

std::vector<std::string> memorySavingVariablesInEffect(const EnvironmentLookup& lookup) {
  std::vector<std::string> names;
  for (const EnvironmentSetting& setting : kMemorySaving) {
    const char* value = lookup(setting.name.c_str());
    if (value && setting.value == value) names.push_back(setting.name);
  }
  return names;
}

}  // namespace tembrix
