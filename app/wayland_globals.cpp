/*
 * Opens a private connection, collects each announced interface name during one roundtrip, and
 * closes it on return.
 */
#include "app/wayland_globals.h"

#include <wayland-client.h>

#include <cstdlib>
#include <memory>

namespace tembrix {
namespace {

void onGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kListener = {&onGlobal, &onGlobalRemove};

}  // namespace

std::vector<std::string> waylandGlobals() {
  std::vector<std::string> names;
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Without this check, libwayland would try its default socket name when the variable is unset.
  if (!name || !*name) return names;
  std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(wl_display_connect(nullptr),
                                                                       &wl_display_disconnect);
  if (!display) return names;
  // Declared after the display, so it is destroyed before the connection closes.
  std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(
      wl_display_get_registry(display.get()), &wl_registry_destroy);
  wl_registry_add_listener(registry.get(), &kListener, &names);
  // A failed roundtrip may leave a partial list, which is dropped.
  if (wl_display_roundtrip(display.get()) < 0) names.clear();
  return names;
}

}  // namespace tembrix
